; The installer of the Windows launcher. The packaging step (CMakeLists.txt here) passes VERSION,
; STAGE (the folder holding the stamped tarvel-launcher.exe), OUTFILE, PUBLISHER (the maker's name
; in the system's list of programs) and, when the maker has a web address, ABOUT_URL; `make
; release` also SIGN, a command that Authenticode-signs the file it is given in place.
;
; Besides NSIS's own /S (silent) and /D=folder (last, unquoted), it takes what the launcher's
; update hand-over passes:
;   /P       passive: no questions, only the progress page, closed when done
;   /R       start the launcher again once installed
;   /UPDATE  an update over an existing installation (installs the same way)
;   /ARGS    what follows, up to the next option, goes to the restarted launcher
Target amd64-unicode
SetCompressor /SOLID lzma

; The uninstaller that the installer writes is signed as it is built into the installer, then the
; installer itself.
!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"' = 0
  !finalize '"${SIGN}" "%1"' = 0
!endif

!include FileFunc.nsh
!include LogicLib.nsh
!include MUI2.nsh

!define PRODUCT "Tarvel-Launcher"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\com.tarvel.launcher"
; Where the Evergreen WebView2 Runtime records its version ("pv"), per machine or per user.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!ifndef PUBLISHER
  !define PUBLISHER "Тарвель"
!endif
; The old launcher may still be ending when its update starts (a slow machine, an antivirus scan
; at exit): its files cannot be written until it has. Waited for in steps of 100 ms, 30 s in all
; (a test may make an installer of its own with a shorter bound).
!ifndef WAIT_SECONDS
  !define WAIT_SECONDS 30
!endif
!define /math WAIT_STEPS ${WAIT_SECONDS} * 10
; Opening for writing and replacing (GENERIC_WRITE | DELETE), as the update will, sharing anything.
!define /math OPEN_FOR_REPLACING 0x40000000 | 0x00010000
!define ERROR_SHARING_VIOLATION 32
!define ERROR_LOCK_VIOLATION 33
!define BUSY_TEXT "Лаунчер «Тарвель» ещё запущен, и его файлы нельзя заменить. Закройте лаунчер и нажмите «Повторить». «Отмена» оставит всё как есть."
!define NO_RUNTIME_TEXT "Для работы лаунчера нужна среда Microsoft Edge WebView2 Runtime. Установите её с сайта Microsoft и запустите лаунчер снова."

Name "Тарвель"
OutFile "${OUTFILE}"
; Per user, so that an update needs no elevation.
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An update goes where the player installed the launcher.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel user
ShowInstDetails nevershow
ShowUninstDetails nevershow
; The files keep no build-time dates, so one release always makes the same installer.
SetDateSave off

Var Passive
Var Restart
Var LauncherArgs

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenPassive
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/P" $1
  ${IfNot} ${Errors}
    StrCpy $Passive 1
    SetAutoClose true
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/R" $1
  ${IfNot} ${Errors}
    StrCpy $Restart 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/ARGS" $LauncherArgs
FunctionEnd

; Without the runtime the launcher cannot show its page: say so, and install anyway, so that the
; launcher is ready once the player has installed the runtime.
Function CheckWebView2Runtime
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    MessageBox MB_OK|MB_ICONEXCLAMATION "${NO_RUNTIME_TEXT}" /SD IDOK
  ${EndIf}
FunctionEnd

Function SkipWhenPassive
  ${If} $Passive == 1
    Abort
  ${EndIf}
FunctionEnd

; Waits until the installed program and loader can be opened for writing (a running program's
; file cannot); files that do not exist, as on a new install, are not waited for, nor files
; refused for another reason (permissions): writing them then fails with NSIS's own question.
; After the bound the player closes the launcher and retries, or cancels: the run ends with
; status 2 and every file stays as it was. Silent runs cancel.
!macro WAIT_FOR_FILES un
; $1 becomes "busy" when another process holds the file $0 so that it cannot be written (a
; sharing violation, as for a running program's file).
Function ${un}CheckBusy
  System::Call 'kernel32::CreateFileW(w r0, i ${OPEN_FOR_REPLACING}, i 7, p 0, i 3, i 0, p 0) p.r3 ?e'
  Pop $4
  ${If} $3 P<> -1
    System::Call 'kernel32::CloseHandle(p r3)'
  ${ElseIf} $4 == ${ERROR_SHARING_VIOLATION}
  ${OrIf} $4 == ${ERROR_LOCK_VIOLATION}
    StrCpy $1 "busy"
  ${EndIf}
FunctionEnd

Function ${un}WaitForFiles
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $2 0
  ${Do}
    StrCpy $1 ""
    StrCpy $0 "$INSTDIR\tarvel-launcher.exe"
    Call ${un}CheckBusy
    StrCpy $0 "$INSTDIR\WebView2Loader.dll"
    Call ${un}CheckBusy
    ${If} $1 == ""
      ${Break}
    ${EndIf}
    ${If} $2 < ${WAIT_STEPS}
      IntOp $2 $2 + 1
      Sleep 100
    ${Else}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${BUSY_TEXT}" /SD IDCANCEL IDRETRY retry
      SetErrorLevel 2
      Quit
      retry:
      StrCpy $2 0
    ${EndIf}
  ${Loop}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro WAIT_FOR_FILES ""
!insertmacro WAIT_FOR_FILES "un."

; Both staged files are written under temporary names in the install folder first and only then
; renamed over the old ones, each in one step: a write that fails (NSIS asks Abort, Retry or
; Ignore) leaves the old program and loader whole, and never a new program beside an old loader.
!macro WRITE_ASIDE name
  File "/oname=${name}.new" "${STAGE}/${name}"
!macroend
!macro MOVE_OVER name
  ${Do}
    System::Call 'kernel32::MoveFileExW(w "$INSTDIR\${name}.new", w "$INSTDIR\${name}", i 9) i .r0'
    ${IfThen} $0 != 0 ${|} ${ExitDo} ${|}
    ; Asked as NSIS asks about a file it cannot write: Abort ends, Ignore keeps the old file.
    StrCpy $0 "$INSTDIR\${name}"
    MessageBox MB_ABORTRETRYIGNORE|MB_ICONSTOP "$(^FileError)" /SD IDABORT IDRETRY +4 IDIGNORE +2
    Abort
    Delete "$INSTDIR\${name}.new"
    ${ExitDo}
  ${Loop}
!macroend

Section "Install"
  SetOutPath "$INSTDIR"
  Call WaitForFiles
  !insertmacro WRITE_ASIDE "tarvel-launcher.exe"
  !insertmacro WRITE_ASIDE "WebView2Loader.dll"
  !insertmacro MOVE_OVER "tarvel-launcher.exe"
  !insertmacro MOVE_OVER "WebView2Loader.dll"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Тарвель.lnk" "$INSTDIR\tarvel-launcher.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Тарвель"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tarvel-launcher.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
!ifdef ABOUT_URL
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${ABOUT_URL}"
!else
  DeleteRegValue HKCU "${UNINSTALL_KEY}" "URLInfoAbout"
!endif
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, of the files in the install folder, as the system's list shows it.
  ${GetSize} "$INSTDIR" "/S=0K /G=0" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  Call CheckWebView2Runtime
SectionEnd

Function .onInstSuccess
  ${If} $Restart == 1
    Exec '"$INSTDIR\tarvel-launcher.exe" $LauncherArgs'
  ${EndIf}
FunctionEnd

; What an aborted installation wrote aside.
Function .onInstFailed
  Delete "$INSTDIR\tarvel-launcher.exe.new"
  Delete "$INSTDIR\WebView2Loader.dll.new"
FunctionEnd

; The launcher's own data (the fetch cookies in the local application-data folder) is the user's
; and stays.
Section "Uninstall"
  Call un.WaitForFiles
  Delete "$INSTDIR\tarvel-launcher.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\Тарвель.lnk"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
