"""The Windows installer as players meet it, under Wine on a virtual display.

An update's installer starts while the old launcher may still be ending: it waits, silently in
passive mode, until the program's files can be written, and past its bound asks the player to
close the launcher, with Retry and Cancel; the uninstaller does the same. A helper holds the
installed files as a running launcher holds its own, open without write sharing (Wine keeps share
modes between Windows processes, as Windows does: without that the tests of the bound could not
pass). A watcher records every window shown and presses buttons in it as a player would. The
WebView2 Runtime is registered (a version in the registry, nothing behind it), so that the
installer has no warning to show, and the launcher it restarts says that it cannot start the
runtime.

The release installer is installed as players get it; past the bound the tests use an installer
made here from the release's files with the bound shortened and a maker's name and web address.
"""

import hashlib
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from polling import wait_for
from webview2_standin import module_wine_display
from wine_display import windows_path

RELEASE_INSTALLER = os.environ["LAUNCHER_INSTALLER"]
STAGE = os.environ["LAUNCHER_INSTALLER_STAGE"]
RECORDING_PROGRAM = os.environ["LAUNCHER_RECORDING_PROGRAM"]
FILE_HOLDER = os.environ["LAUNCHER_FILE_HOLDER"]
DIALOG_WATCHER = os.environ["LAUNCHER_DIALOG_WATCHER"]
PROGRAM = "tarvel-launcher.exe"
LOADER = "WebView2Loader.dll"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\com.tarvel.launcher"
RUNTIME_KEY = r"HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
# Past the bound: the installer made here waits this long.
SHORT_BOUND_SECONDS = 3
MAKER = "ООО «Тарвель»"
MAKER_URL = "https://tarvel.invalid/about"
STILL_RUNNING = ("Лаунчер «Тарвель» ещё запущен, и его файлы нельзя заменить. Закройте лаунчер и нажмите "
                 "«Повторить». «Отмена» оставит всё как есть.")
# The entry of the release as the test suite builds it (the maker's settings left as they are).
RELEASE_PUBLISHER = "Тарвель"
NO_RUNTIME = ("Для работы лаунчера нужна среда Microsoft Edge WebView2 Runtime. Установите её с сайта Microsoft и "
              "запустите лаунчер снова.")
IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE = 1, 2, 3, 4, 5
MESSAGE_TEXT_ID = 0xFFFF  # the text of a message box

wine = None
short_bound_installer = None


def setUpModule():
    global wine, short_bound_installer
    wine = module_wine_display()
    wine.reg("add", RUNTIME_KEY, "/v", "pv", "/d", "120.0.2210.91", "/f")
    folder = tempfile.mkdtemp(prefix="tarvel-e2e-windows-installer-")
    unittest.addModuleCleanup(shutil.rmtree, folder, ignore_errors=True)
    short_bound_installer = os.path.join(folder, "setup-short-bound.exe")
    subprocess.run([os.environ["LAUNCHER_MAKENSIS"], "-V2", "-DVERSION=" + os.environ["LAUNCHER_VERSION"],
                    "-DSTAGE=" + STAGE, "-DOUTFILE=" + short_bound_installer,
                    f"-DWAIT_SECONDS={SHORT_BOUND_SECONDS}", "-DPUBLISHER=" + MAKER, "-DABOUT_URL=" + MAKER_URL,
                    os.environ["LAUNCHER_INSTALLER_SCRIPT"]], check=True, timeout=300)


def file_bytes(path):
    with open(path, "rb") as content:
        return content.read()


def digest(path):
    return hashlib.sha256(file_bytes(path)).hexdigest()


def folder_content(folder):
    """{name: SHA-256} of the folder's files."""
    return {name: digest(os.path.join(folder, name)) for name in os.listdir(folder)}


class Watcher:
    """dialog_watcher.exe in the prefix: the windows shown since it started, and presses on request."""

    def __init__(self, folder):
        self.log_path = os.path.join(folder, "windows.jsonl")
        self.process = wine.start([windows_path(DIALOG_WATCHER), windows_path(self.log_path)],
                                  stdin=subprocess.PIPE, text=True)
        wait_for(lambda: os.path.exists(self.log_path))

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=60)

    def entries(self):
        with open(self.log_path, encoding="utf-8") as lines:
            return [json.loads(line) for line in lines if line.endswith("\n")]

    def shown(self):
        return [entry for entry in self.entries() if entry["event"] == "shown"]

    def message_boxes(self):
        """The message boxes shown, in order: {"window", "program", "text", "buttons": [ids]}."""
        boxes = []
        for window in self.shown():
            texts = [control["text"] for control in window["controls"] if control["id"] == MESSAGE_TEXT_ID]
            if texts:
                buttons = sorted(control["id"] for control in window["controls"] if control["class"] == "Button")
                boxes.append({"window": window["window"], "program": window["program"], "text": texts[0],
                              "buttons": buttons})
        return boxes

    def wait_for_message_box(self, count, timeout=120):
        """The `count`-th message box, once it is shown."""
        wait_for(lambda: len(self.message_boxes()) >= count, timeout=timeout)
        return self.message_boxes()[count - 1]

    def wait_for_closed(self, window):
        wait_for(lambda: {"event": "closed", "window": window["window"]} in self.entries())

    def main_windows(self):
        """The installers' and uninstallers' own windows shown, in order (each holds its page)."""
        return [window for window in self.shown()
                if any(control["class"] == "#32770" for control in window["controls"])]

    def wait_for_main_window(self, count, timeout=120):
        wait_for(lambda: len(self.main_windows()) >= count, timeout=timeout)
        return self.main_windows()[count - 1]

    def press(self, window, button):
        self.process.stdin.write(f"press {window['window']} {button}\n")
        self.process.stdin.flush()


class Holder:
    """file_holder.exe holding `paths` as a running launcher holds its files, until released."""

    def __init__(self, folder, paths):
        self.release_path = os.path.join(folder, "release")
        self.process = wine.start([windows_path(FILE_HOLDER), windows_path(self.release_path),
                                   *(windows_path(path) for path in paths)], stdout=subprocess.PIPE, text=True)
        assert self.process.stdout.readline() == "held\n"

    def release(self):
        if self.process.stdout.closed:
            return
        open(self.release_path, "w").close()
        assert self.process.stdout.read() == "released\n"
        self.process.stdout.close()
        self.process.wait(timeout=60)


class WindowsInstaller(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="tarvel-e2e-windows-installer-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        # The folder the player chose, with a Cyrillic name.
        self.folder = os.path.join(self.scratch, "Игры", "Тарвель")
        self.watcher = None

    def tearDown(self):
        if self.watcher is not None:
            self.watcher.stop()

    def install(self, installer):
        """A new installation into the chosen folder, silent."""
        run = wine.run([windows_path(installer), "/S", "/D=" + windows_path(self.folder)], stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=180)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(sorted(os.listdir(self.folder)), sorted([PROGRAM, LOADER, "uninstall.exe"]))

    def install_old_version(self, installer):
        """An installation whose program and loader are an older version's: the program a recording
        stand-in (a start of it leaves a record), the loader other bytes."""
        self.install(installer)
        shutil.copyfile(RECORDING_PROGRAM, os.path.join(self.folder, PROGRAM))
        with open(os.path.join(self.folder, LOADER), "ab") as loader:
            loader.write(b"old")
        return folder_content(self.folder)

    def hold_program_files(self):
        holder = Holder(self.scratch, [os.path.join(self.folder, PROGRAM), os.path.join(self.folder, LOADER)])
        self.addCleanup(holder.release)
        return holder

    def watch(self):
        self.watcher = Watcher(self.scratch)
        return self.watcher

    def uninstall_entry(self):
        """The values of the installation's entry in the list of programs, as Wine's registry holds
        them ({name: text or number}); None when there is none."""
        exported = os.path.join(self.scratch, "entry.reg")
        if wine.run(["reg", "export", UNINSTALL_KEY, windows_path(exported), "/y"], capture_output=True,
                    timeout=60).returncode != 0:
            return None
        with open(exported, encoding="utf-16") as lines:
            values = {}
            for line in lines.read().splitlines():
                name, separator, value = line.partition("=")
                if not separator or not name.startswith('"'):
                    continue
                name = json.loads(name)
                values[name] = int(value[len("dword:"):], 16) if value.startswith("dword:") else json.loads(value)
        return values

    def start(self, program, *arguments, **options):
        """Starts a Windows program, ended with the test if it is still running then."""
        process = wine.start([windows_path(program), *arguments], stdin=subprocess.DEVNULL, **options)
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        return process

    def start_update(self, installer):
        """The installer as the launcher's hand-over starts it (no folder: the installation's own)."""
        return self.start(installer, "/P", "/R", "/UPDATE", "/ARGS", "-a", stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)

    def start_uninstall(self, *arguments):
        """The uninstaller, which runs a copy of itself from the temporary folder: that copy holds
        the output pipe until it ends (`finish_uninstall`)."""
        return self.start(os.path.join(self.folder, "uninstall.exe"), *arguments, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)

    def finish_uninstall(self, uninstall):
        uninstall.communicate(timeout=120)

    def wait_for_end(self, process, program, timeout=120):
        """The exit status of `process`; a message box that `program` shows meanwhile fails the test."""
        def ended():
            boxes = [box for box in self.watcher.message_boxes() if box["program"] == windows_path(program)]
            if boxes:
                raise AssertionError(f"{os.path.basename(program)} showed: {boxes[0]['text']}")
            return process.poll() is not None

        wait_for(ended, timeout=timeout)
        return process.returncode

    def assert_entry(self, publisher, url):
        entry = self.uninstall_entry()
        sizes = sum(os.path.getsize(os.path.join(self.folder, name)) for name in os.listdir(self.folder))
        self.assertEqual(entry, entry | {
            "DisplayName": "Тарвель", "DisplayVersion": os.environ["LAUNCHER_VERSION"],
            "DisplayIcon": windows_path(os.path.join(self.folder, PROGRAM)),
            "InstallLocation": windows_path(self.folder), "Publisher": publisher})
        self.assertEqual(entry.get("URLInfoAbout"), url)
        self.assertLessEqual(sizes // 1024, entry["EstimatedSize"])  # in KiB
        self.assertLessEqual(entry["EstimatedSize"], sizes // 1024 + 4)

    def test_an_update_waits_silently_for_the_launcher_to_end_and_restarts_the_new_one(self):
        self.install_old_version(RELEASE_INSTALLER)
        watcher = self.watch()
        holder = self.hold_program_files()
        update = self.start_update(RELEASE_INSTALLER)
        wait_for(lambda: any(window["program"] == windows_path(RELEASE_INSTALLER) for window in watcher.shown()))
        # The launcher ends two seconds later; the progress page shows meanwhile.
        time.sleep(2)
        holder.release()
        self.assertEqual(self.wait_for_end(update, RELEASE_INSTALLER), 0)

        installed = os.path.join(self.folder, PROGRAM)
        self.assertEqual(folder_content(self.folder),
                         {PROGRAM: digest(os.path.join(STAGE, PROGRAM)), LOADER: digest(os.path.join(STAGE, LOADER)),
                          "uninstall.exe": digest(os.path.join(self.folder, "uninstall.exe"))})
        # The restarted launcher is the new program, which finds no runtime and says so; the old
        # one would have left a record.
        box = watcher.wait_for_message_box(1)
        self.assertEqual((box["program"], box["text"]), (windows_path(installed), NO_RUNTIME))
        watcher.press(box, IDOK)
        self.assertFalse(os.path.exists(installed + ".record"), "the old program was started")
        self.assert_entry(RELEASE_PUBLISHER, None)

    def test_past_the_bound_the_player_is_asked_to_close_the_launcher_and_cancel_keeps_the_old_version(self):
        old = self.install_old_version(short_bound_installer)
        entry = self.uninstall_entry()
        watcher = self.watch()
        holder = self.hold_program_files()
        update = self.start_update(short_bound_installer)
        # Retry while the launcher still runs: it waits again, and asks again.
        for count, answer in ((1, IDRETRY), (2, IDCANCEL)):
            box = watcher.wait_for_message_box(count)
            self.assertEqual((box["program"], box["text"], box["buttons"]),
                             (windows_path(short_bound_installer), STILL_RUNNING, [IDCANCEL, IDRETRY]))
            watcher.press(box, answer)
        self.assertEqual(update.wait(timeout=60), 2)
        holder.release()
        self.assertEqual(folder_content(self.folder), old)
        self.assertEqual(self.uninstall_entry(), entry)
        self.assertEqual(len(watcher.message_boxes()), 2)

    def test_a_quiet_uninstall_waits_for_the_launcher_to_end(self):
        self.install(RELEASE_INSTALLER)
        watcher = self.watch()
        holder = self.hold_program_files()
        uninstall = self.start_uninstall("/S")
        time.sleep(2)
        self.assertTrue(os.path.exists(os.path.join(self.folder, PROGRAM)))
        holder.release()
        self.finish_uninstall(uninstall)
        self.assertFalse(os.path.exists(self.folder))
        self.assertIsNone(self.uninstall_entry())
        self.assertEqual(watcher.message_boxes(), [])

    def test_past_the_bound_the_uninstaller_asks_and_cancel_keeps_the_installation(self):
        self.install(short_bound_installer)
        self.assert_entry(MAKER, MAKER_URL)
        installed = folder_content(self.folder)
        watcher = self.watch()
        holder = self.hold_program_files()

        uninstall = self.start_uninstall()
        watcher.press(watcher.wait_for_main_window(1), IDOK)  # "Удалить" on the confirmation page
        box = watcher.wait_for_message_box(1)
        self.assertEqual((box["text"], box["buttons"]), (STILL_RUNNING, [IDCANCEL, IDRETRY]))
        watcher.press(box, IDCANCEL)
        self.finish_uninstall(uninstall)
        self.assertEqual(folder_content(self.folder), installed)
        self.assert_entry(MAKER, MAKER_URL)

        # Again, and Retry once the launcher has ended.
        uninstall = self.start_uninstall()
        page = watcher.wait_for_main_window(2)
        watcher.press(page, IDOK)
        box = watcher.wait_for_message_box(2)
        self.assertEqual(box["text"], STILL_RUNNING)
        holder.release()
        watcher.press(box, IDRETRY)
        wait_for(lambda: not os.path.exists(self.folder))
        self.assertIsNone(self.uninstall_entry())
        watcher.press(page, IDOK)  # "Закрыть" on the last page
        self.finish_uninstall(uninstall)
        self.assertEqual(len(watcher.message_boxes()), 2)

    def test_a_file_that_cannot_be_written_leaves_the_old_installation_whole(self):
        old = self.install_old_version(RELEASE_INSTALLER)
        # The loader cannot be written beside the old one (a folder has the name it is written
        # under), after the program has been: NSIS asks as for any file it cannot write, and Abort
        # keeps both old files.
        blocked = os.path.join(self.folder, LOADER + ".new")
        os.mkdir(blocked)
        watcher = self.watch()
        update = self.start_update(RELEASE_INSTALLER)
        box = watcher.wait_for_message_box(1)
        self.assertIn(windows_path(blocked), box["text"])
        self.assertEqual(box["buttons"], [IDABORT, IDRETRY, IDIGNORE])
        watcher.press(box, IDABORT)
        # The progress page says that the installation was aborted, until the player closes it.
        watcher.wait_for_closed(box)
        watcher.press(watcher.main_windows()[0], IDCANCEL)
        self.assertEqual(update.wait(timeout=60), 2)
        os.rmdir(blocked)
        self.assertEqual(folder_content(self.folder), old)


if __name__ == "__main__":
    unittest.main()
