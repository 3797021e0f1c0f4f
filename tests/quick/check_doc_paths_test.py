"""tools/check-doc-paths on a small tree: which words count as paths, and the message a missing
one gives."""

import pathlib
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "tools" / "check-doc-paths"


class CheckDocPathsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.folder.name)
        for path in ("src/net/http_client.hpp", "page/src/lib/bridge.ts", "docs/linux.md", "tools/run"):
            (self.root / path).parent.mkdir(parents=True, exist_ok=True)
            (self.root / path).write_text("## Prefix\n" if path.endswith(".md") else "")

    def tearDown(self):
        self.folder.cleanup()

    def check(self, document, text):
        path = self.root / document
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(textwrap.dedent(text), encoding="utf-8")
        return subprocess.run([sys.executable, SCRIPT, "--root", self.root], capture_output=True, text=True)

    def test_names_the_document_line_and_path_of_each_missing_path(self):
        result = self.check("README.md", """\
            # Title
            `src/net/http_client.hpp` and [Linux](docs/linux.md#prefix) exist,
            `src/net/gone.hpp` does not; `tools/run --fast` runs and `tools/walk -x` does not.
            ![shot](docs/screenshots/missing.png)
            `src/gone/<name>.cpp` is a placeholder below a missing folder; a span broken over lines,
            `tools/run --from
            src/net/lost.hpp`, names the line of the path.
            """)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr.splitlines()[:5], [
            "README.md:3: src/net/gone.hpp does not exist",
            "README.md:3: tools/walk does not exist",
            "README.md:4: docs/screenshots/missing.png does not exist",
            "README.md:5: src/gone does not exist",
            "README.md:7: src/net/lost.hpp does not exist",
        ])

    def test_words_that_are_not_repository_paths_pass(self):
        result = self.check("README.md", """\
            ## Set-up
            URLs `https://host/latest.json` and [site](https://example.invalid/a/b), absolute and home
            paths `/usr/bin/tool`, `~/.wine/user.reg`, `$XDG_STATE_HOME/x/y`, foreign first parts
            `text/html` and `steamapps/compatdata/*/pfx`, made at build time `build/<preset>/x`,
            `build/release/tarvel-launcher`, `test-output/e2e/x.png`, placeholders `src/net/*.hpp`,
            `src/net/{a,b}.hpp`, `plugin:window|close`, `RELEASE=path/to/x.conf`, an anchor [a](#set-up).
            ```sh
            tools/not-there --in-a-code-block
            ```
            """)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_path_may_name_the_documents_own_folder_or_the_top_folder(self):
        result = self.check("page/README.md", """\
            `src/lib/bridge.ts` beside it, `src/net/http_client.hpp` from the top,
            `src/lib/gone.ts` in neither.
            """)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.splitlines()[0], "page/README.md:2: src/lib/gone.ts does not exist")

    def test_a_link_may_climb_from_the_documents_folder(self):
        result = self.check("docs/testing.md", """\
            [client](../src/net/http_client.hpp), [gone](../src/net/gone.hpp), [out](../../elsewhere.md)
            """)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.splitlines()[0], "docs/testing.md:1: ../src/net/gone.hpp does not exist")

    def test_a_link_to_a_heading_needs_the_heading(self):
        (self.root / "docs" / "linux.md").write_text("# Linux\n## The Wine prefix: where it is\n## Notes\n## Notes\n")
        result = self.check("README.md", """\
            ## `make` targets
            [a](docs/linux.md#the-wine-prefix-where-it-is), [b](docs/linux.md#notes-1), [c](#make-targets),
            [d](docs/linux.md#the-packages), [e](#set-up), [f](https://example.invalid/#x)
            """)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.splitlines()[:2], [
            "README.md:3: docs/linux.md#the-packages: no such heading",
            "README.md:3: #set-up: no such heading",
        ])

    def test_every_folder_guide_is_checked(self):
        result = self.check("src/net/README.md", "`src/net/transfer.cpp`\n")
        self.assertIn("src/net/README.md:1: src/net/transfer.cpp does not exist", result.stderr)


if __name__ == "__main__":
    unittest.main()
