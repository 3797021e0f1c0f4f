"""`make release` end to end, with a throwaway minisign key and a throwaway code-signing authority
made here with openssl.

One release is cut for the whole module (the two release builds are its cost; they come mostly
from the compiler cache). Then: the Authenticode signatures of the installer, and of the program
and the uninstaller as an installation under Wine holds them, verify against the authority; the
installer installs and uninstalls; feed-check accepts the output and refuses tampered copies of
it with the launcher's own reports; settings that a launcher could not live with stop the release
before anything is written, naming the setting, no password appears anywhere, and neither program
holds a test hook.
"""

import base64
import json
import re
import os
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

SOURCE = Path(os.environ["LAUNCHER_SOURCE_DIR"])
VERSION = os.environ["LAUNCHER_VERSION"]
PLAYERS_VERSION = "1.0.0"
MINISIGN_PASSWORD = "minisign-throwaway-Пароль"
CODE_SIGNING_PASSWORD = "codesign-throwaway"
INSTALLER = f"Tarvel-Launcher-{VERSION}-setup.exe"
ARCHIVE = f"tarvel-launcher-{VERSION}-linux-x86_64.tar.gz"

work = None
release = None  # the completed run: its output


def run(command, **options):
    return subprocess.run([str(part) for part in command], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, **options)


def make_keys(keys):
    keys.mkdir()
    (keys / "minisign.password").write_text(MINISIGN_PASSWORD + "\n")
    (keys / "codesign.password").write_text(CODE_SIGNING_PASSWORD + "\n")
    (keys / "other.password").write_text("other\n")
    for name, password in [("tarvel", MINISIGN_PASSWORD), ("other", "other")]:
        made = run(["minisign", "-G", "-f", "-p", keys / f"{name}.pub", "-s", keys / f"{name}.key"],
                   input=f"{password}\n{password}\n")
        assert made.returncode == 0, made.stdout
    (keys / "publisher.cnf").write_text("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                                        "extendedKeyUsage=codeSigning\n")
    for command in [
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", keys / "ca.key", "-out",
         keys / "ca.pem", "-days", "2", "-subj", "/CN=Throwaway Code Signing CA",
         "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"],
        ["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", keys / "publisher.key", "-out",
         keys / "publisher.csr", "-subj", "/CN=Throwaway Publisher"],
        ["openssl", "x509", "-req", "-in", keys / "publisher.csr", "-CA", keys / "ca.pem", "-CAkey", keys / "ca.key",
         "-CAcreateserial", "-out", keys / "publisher.pem", "-days", "2", "-extfile", keys / "publisher.cnf"],
        ["openssl", "pkcs12", "-export", "-inkey", keys / "publisher.key", "-in", keys / "publisher.pem",
         "-certfile", keys / "ca.pem", "-out", keys / "publisher.p12", "-passout", f"file:{keys / 'codesign.password'}"],
    ]:
        made = run(command)
        assert made.returncode == 0, made.stdout


def settings_text(**changes):
    values = {
        "LAUNCHER_WEB_HOST": "launcher.tarvel.invalid",
        "LAUNCHER_SERVER_CR": "cr.tarvel.invalid",
        "LAUNCHER_SERVER_V1": "v1.korvan.invalid",
        "LAUNCHER_SERVER_V2": "v2.korvan.invalid",
        "LAUNCHER_SERVER_V3": "v3.korvan.invalid",
        "UPDATE_PUBLIC_KEY": "keys/tarvel.pub",
        "PACKAGE_URL_PREFIX": "https://downloads.tarvel.invalid/launcher/",
        "RELEASE_NOTES": "notes.txt",
        "PLAYERS_VERSION": PLAYERS_VERSION,
        "MINISIGN_SECRET_KEY": "keys/tarvel.key",
        "MINISIGN_PASSWORD_FILE": "keys/minisign.password",
        "CODE_SIGNING_PKCS12": "keys/publisher.p12",
        "CODE_SIGNING_PASSWORD_FILE": "keys/codesign.password",
        "LAUNCHER_PUBLISHER": "Тарвель Игры",
        "LAUNCHER_ABOUT_URL": "https://tarvel.invalid/",
        "STAGE": "stage",
        "OUTPUT": "output",
    }
    values.update(changes)
    return "".join(f"{name} = {value}\n" for name, value in values.items() if value is not None)


def make_release(settings_file, stage="all"):
    return run(["python3", SOURCE / "tools" / "release", stage, settings_file], cwd=SOURCE)


def setUpModule():
    global work, release
    work = Path(tempfile.mkdtemp(prefix="release-test-"))
    make_keys(work / "keys")
    (work / "notes.txt").write_text("Исправления и «кавычки».\n", encoding="utf-8")
    (work / "release.conf").write_text(settings_text(), encoding="utf-8")
    release = run(["make", "-s", "release", "RELEASE=" + str(work / "release.conf")], cwd=SOURCE)
    print(release.stdout)


def tearDownModule():
    shutil.rmtree(work, ignore_errors=True)


def uninstall_entry(prefix):
    """The installer's entry in Wine's user hive (written out once the prefix's server has ended):
    value names to their values as written, Wine's \\x escapes decoded."""
    with open(prefix / "user.reg", encoding="utf-8") as hive:
        text = hive.read()
    key = "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\com.tarvel.launcher]"
    if key not in text:
        return None
    section = text.split(key, 1)[1].split("\n\n", 1)[0]
    entry = {}
    for name, value in re.findall(r'^"([^"]+)"=(.*)$', section, re.MULTILINE):
        entry[name] = re.sub(r"\\x([0-9a-fA-F]{1,4})", lambda m: chr(int(m.group(1), 16)), value)
    return entry


def feed_check(folder, from_version=PLAYERS_VERSION):
    return run([work / "stage" / "feed-check", "--from", from_version, "--folder", folder])


def tampered(name, change):
    """A copy of the output folder with `change` applied to it."""
    folder = work / "tampered" / name
    shutil.copytree(work / "output", folder)
    change(folder)
    return folder


def edit_manifest(folder, edit):
    manifest = json.loads((folder / "latest.json").read_text(encoding="utf-8"))
    edit(manifest)
    (folder / "latest.json").write_text(json.dumps(manifest), encoding="utf-8")


class Release(unittest.TestCase):
    def setUp(self):
        self.assertEqual(release.returncode, 0, release.stdout)

    def test_the_output_holds_both_platforms_packages_signed_and_described(self):
        output = work / "output"
        self.assertEqual(sorted(p.name for p in output.iterdir()), sorted([
            INSTALLER, INSTALLER + ".minisig", ARCHIVE, ARCHIVE + ".minisig",
            f"tarvel-launcher_{VERSION}_amd64.deb", "latest.json", "SHA256SUMS"]))
        manifest = json.loads((output / "latest.json").read_text(encoding="utf-8"))
        self.assertEqual(manifest["version"], VERSION)
        self.assertEqual(manifest["notes"], "Исправления и «кавычки».")
        self.assertRegex(manifest["pub_date"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
        self.assertEqual(manifest["platforms"]["windows-x86_64"]["url"],
                         f"https://downloads.tarvel.invalid/launcher/{INSTALLER}")
        self.assertEqual(set(manifest["platforms"]), {"windows-x86_64", "linux-x86_64"})
        for package in [INSTALLER, ARCHIVE]:
            verified = run(["minisign", "-V", "-p", work / "keys" / "tarvel.pub", "-m", output / package])
            self.assertEqual(verified.returncode, 0, verified.stdout)
            comment = verified.stdout.split("Trusted comment: ")[1].strip()
            fields = comment.split("\t")
            self.assertRegex(fields[0], r"^timestamp:\d+$")
            self.assertEqual(fields[1:], [f"file:{package}", f"version:{VERSION}"])
        sums = run(["sha256sum", "-c", "SHA256SUMS"], cwd=output)
        self.assertEqual(sums.returncode, 0, sums.stdout)
        self.assertEqual(len(sums.stdout.splitlines()), 6)
        self.assertIn("windows (NSIS installation): would update 1.0.0 → " + VERSION + " with an NSIS installer",
                      release.stdout)

    def test_no_password_is_printed_or_written(self):
        for password in [MINISIGN_PASSWORD, CODE_SIGNING_PASSWORD]:
            self.assertNotIn(password, release.stdout)
            for file in list((work / "output").iterdir()) + list((work / "stage").rglob("*")):
                if file.is_file():
                    self.assertNotIn(password.encode(), file.read_bytes(), file)

    def test_the_programs_hold_no_test_hook(self):
        # Every test hook reads a LAUNCHER_TEST_* variable; the WebDriver hook also names its
        # signal, the engine-choice hook its choices. A release compiles each of them out.
        markers = ["LAUNCHER_TEST_", "automation-started", "dmabuf-renderer"]
        for program in [work / "stage" / "linux" / "tarvel-launcher", work / "stage" / "windows" / "tarvel-launcher.exe"]:
            data = program.read_bytes()
            for marker in markers:
                for encoded in [marker.encode("ascii"), marker.encode("utf-16-le")]:
                    self.assertNotIn(encoded, data, f"{program.name} holds {marker!r}")

    def test_the_installer_the_uninstaller_and_the_program_are_authenticode_signed_and_install_under_wine(self):
        def verify(file):
            verified = run(["osslsigncode", "verify", "-CAfile", work / "keys" / "ca.pem", "-in", file])
            self.assertEqual(verified.returncode, 0, f"{file}: {verified.stdout}")
            self.assertIn("Message digest algorithm  : SHA256", verified.stdout)
            self.assertIn("Subject: /CN=Throwaway Publisher", verified.stdout)

        verify(work / "output" / INSTALLER)
        # A Wine prefix of the test's own: the installer writes the user's uninstall entry.
        env = dict(os.environ, LAUNCHER_WINE_ROOT=str(work / "wine"))
        wine = SOURCE / "tools" / "wine-run"
        folder = work / "installed"
        try:
            installed = run([wine, work / "output" / INSTALLER, "/S", "/D=Z:" + str(folder).replace("/", "\\")],
                            env=env)
            self.assertEqual(installed.returncode, 0, installed.stdout)
            verify(folder / "tarvel-launcher.exe")
            verify(folder / "uninstall.exe")
            run([wine, "--stop-services"], env=env)
            entry = uninstall_entry(work / "wine" / "prefix")
            self.assertEqual(entry["Publisher"], '"Тарвель Игры"')
            self.assertEqual(entry["URLInfoAbout"], '"https://tarvel.invalid/"')
            self.assertEqual(entry["DisplayVersion"], f'"{VERSION}"')
            self.assertRegex(entry["EstimatedSize"], r"^dword:[0-9a-f]{8}$")
            # The uninstaller runs a copy of itself, which inherits the output pipe: the run ends with it.
            removed = run([wine, folder / "uninstall.exe", "/S"], env=env)
            self.assertEqual(removed.returncode, 0, removed.stdout)
            deadline = time.time() + 30
            while folder.exists() and time.time() < deadline:
                time.sleep(0.2)
            self.assertFalse(folder.exists(), list(folder.iterdir()) if folder.exists() else None)
        finally:
            run([wine, "--stop-services"], env=env)

    def test_feed_check_accepts_the_output_and_refuses_what_a_launcher_would_refuse(self):
        accepted = feed_check(work / "output")
        self.assertEqual(accepted.returncode, 0, accepted.stdout)
        self.assertIn(f"linux (its own copy): would update 1.0.0 → {VERSION} with the program from a Linux archive",
                      accepted.stdout)

        def other_key_signature(folder):
            made = run(["minisign", "-S", "-s", work / "keys" / "other.key", "-m", folder / INSTALLER, "-x",
                        folder / "other.minisig"], input="other\n")
            self.assertEqual(made.returncode, 0, made.stdout)
            signature = base64.b64encode((folder / "other.minisig").read_bytes()).decode()
            edit_manifest(folder, lambda m: m["platforms"]["windows-x86_64"].update(signature=signature))

        def changed_bytes(folder):
            with open(folder / ARCHIVE, "r+b") as archive:
                archive.seek(100)
                byte = archive.read(1)
                archive.seek(100)
                archive.write(bytes([byte[0] ^ 1]))

        def http_url(folder):
            edit_manifest(folder, lambda m: m["platforms"]["linux-x86_64"].update(
                url=m["platforms"]["linux-x86_64"]["url"].replace("https:", "http:")))

        def wrong_platform_key(folder):
            edit_manifest(folder, lambda m: m["platforms"].update({"windows-x64": m["platforms"].pop("windows-x86_64")}))

        windows, linux = "windows (NSIS installation): ", "linux (its own copy): "
        would_report = "the launcher would report: update task failed at "
        cases = [
            ("another key's signature", other_key_signature, windows + would_report +
             'download: Minisign("The signature was created with a different key than the one provided")'),
            ("changed bytes", changed_bytes, linux + would_report +
             'download: Minisign("The signature verification failed")'),
            ("an http package URL", http_url, linux + would_report + "download: "),
            ("a wrong platform key", wrong_platform_key, windows + would_report +
             'check: PlatformMissing("none of the fallback platforms [\\"windows-x86_64-nsis\\", '
             '\\"windows-x86_64\\"] were found in the response `platforms` object")'),
        ]
        for name, change, refusal in cases:
            with self.subTest(name):
                checked = feed_check(tampered(name.replace(" ", "-"), change))
                self.assertEqual(checked.returncode, 1, checked.stdout)
                self.assertIn(refusal, checked.stdout)
        self.assertIn("a package address over plain http refused", feed_check(work / "tampered" / "an-http-package-URL").stdout)
        not_newer = feed_check(work / "output", from_version=VERSION)
        self.assertEqual(not_newer.returncode, 1)
        self.assertIn(f"{windows}the feed offers {VERSION}, which is not newer than {VERSION}: no launcher would update",
                      not_newer.stdout)


class BadSettings(unittest.TestCase):
    """Each fault stops the release before anything is built, signed or written, naming the setting."""

    def test_faults_stop_the_release_naming_the_setting(self):
        (work / "wrong.password").write_text("not the password\n")
        # The setting named first, and what the message says of it.
        cases = [
            ("LAUNCHER_WEB_HOST", {"LAUNCHER_WEB_HOST": "launcher tarvel"}, "is not a host name"),
            ("LAUNCHER_SERVER_V3", {"LAUNCHER_SERVER_V3": "v3.korvan.invalid:22005"}, "is not a host name"),
            ("PACKAGE_URL_PREFIX", {"PACKAGE_URL_PREFIX": "http://downloads.tarvel.invalid/launcher/"},
             "a launcher refuses a package over plain http"),
            ("PLAYERS_VERSION", {"PLAYERS_VERSION": VERSION}, "no launcher would update"),
            ("UPDATE_PUBLIC_KEY", {"UPDATE_PUBLIC_KEY": "notes.txt"}, "is not a minisign public-key file"),
            ("RELEASE_NOTES", {"RELEASE_NOTES": None}, "not set"),
            ("MINISIGN_SECRET_KEY", {"MINISIGN_SECRET_KEY": "keys/missing.key"}, "is missing or cannot be read"),
            ("MINISIGN_SECRET_KEY", {"MINISIGN_SECRET_KEY": "keys/other.key",
                                     "MINISIGN_PASSWORD_FILE": "keys/other.password"},
             "is not the secret half of UPDATE_PUBLIC_KEY"),
            ("MINISIGN_PASSWORD_FILE", {"MINISIGN_PASSWORD_FILE": "wrong.password"}, "not the password"),
            ("CODE_SIGNING_PASSWORD_FILE", {"CODE_SIGNING_PASSWORD_FILE": "wrong.password"}, "not the password"),
            ("CODE_SIGNING_PKCS12", {"CODE_SIGNING_PKCS12": "keys/missing.p12"}, "is missing or cannot be read"),
        ]
        for number, (setting, changes, says) in enumerate(cases):
            with self.subTest(setting, says=says):
                case = work / "bad" / str(number)
                case.mkdir(parents=True)
                (case / "keys").symlink_to(work / "keys")
                shutil.copy(work / "notes.txt", case / "notes.txt")
                shutil.copy(work / "wrong.password", case / "wrong.password")
                (case / "release.conf").write_text(settings_text(**changes), encoding="utf-8")
                stopped = make_release(case / "release.conf")
                self.assertEqual(stopped.returncode, 1, stopped.stdout)
                self.assertTrue(stopped.stdout.startswith(f"release: {setting}: "), stopped.stdout)
                self.assertIn(says, stopped.stdout)
                self.assertEqual(sorted(p.name for p in case.iterdir()),
                                 ["keys", "notes.txt", "release.conf", "wrong.password"])
        missing = make_release(work / "bad" / "nothing-here.conf")
        self.assertEqual(missing.returncode, 1)
        self.assertIn("RELEASE: cannot read the settings file", missing.stdout)


if __name__ == "__main__":
    unittest.main()
