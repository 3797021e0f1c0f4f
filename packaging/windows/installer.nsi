; The installer of the Windows launcher. The packaging step (CMakeLists.txt here) passes VERSION,
; STAGE (the folder holding the stamped tarvel-launcher.exe) and OUTFILE; `make release` also SIGN,
; a command that Authenticode-signs the file it is given in place.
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
!define NO_RUNTIME_TEXT "Для работы лаунчера нужна среда Microsoft Edge WebView2 Runtime. Установите её с сайта Microsoft и запустите лаунчер снова."

Name "Тарвель"
OutFile "${OUTFILE}"
; Per user, so that an update needs no elevation.
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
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

Section "Install"
  SetOutPath "$INSTDIR"
  File "${STAGE}/tarvel-launcher.exe"
  File "${STAGE}/WebView2Loader.dll"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Тарвель.lnk" "$INSTDIR\tarvel-launcher.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Тарвель"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tarvel-launcher.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  Call CheckWebView2Runtime
SectionEnd

Function .onInstSuccess
  ${If} $Restart == 1
    Exec '"$INSTDIR\tarvel-launcher.exe" $LauncherArgs'
  ${EndIf}
FunctionEnd

; The launcher's own data (the fetch cookies in the local application-data folder) is the user's
; and stays.
Section "Uninstall"
  Delete "$INSTDIR\tarvel-launcher.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\Тарвель.lnk"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
