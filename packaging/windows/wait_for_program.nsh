; Waiting for a launcher that is still running, and replacing its files so that a failure leaves
; the old ones whole.
;
; The launcher's update hand-over starts the installer and ends its own process at once, but a
; process takes a moment to end (longer on a slow machine, or while an antivirus scans it), and
; until then Windows refuses to open its program for writing. So before it writes, the installer
; (and the uninstaller before it removes files) waits until both of the folder's files can be
; opened for writing and replacing: silently, with the progress page showing, for WAIT_SECONDS.
; Past that it asks the player to close the launcher, with Retry and Cancel; Cancel ends the
; installer (exit status 1) and leaves the old version as it was. A silent run (/S) takes Cancel.
; A file that is missing, or refused for another reason (permissions), is nothing to wait for:
; writing it then fails with NSIS's own message.
;
; Each file is written beside the old one under a temporary name, and moved over it only once
; both are whole.

!include LogicLib.nsh

; 30 s, unless a test makes an installer of its own with a shorter bound.
!ifndef WAIT_SECONDS
  !define WAIT_SECONDS 30
!endif
!define /math WAIT_STEPS ${WAIT_SECONDS} * 4 ; of 250 ms

!define PROGRAM_FILE "tarvel-launcher.exe"
!define LOADER_FILE "WebView2Loader.dll"
!define ASIDE_SUFFIX ".new"

!define STILL_RUNNING_INSTALL_TEXT "Лаунчер «Тарвель» ещё запущен. Закройте его и нажмите «Повтор», чтобы продолжить установку, или «Отмена», чтобы оставить прежнюю версию."
!define STILL_RUNNING_UNINSTALL_TEXT "Лаунчер «Тарвель» ещё запущен. Закройте его и нажмите «Повтор», чтобы продолжить удаление, или «Отмена», чтобы не удалять его."
!define WAITING_TEXT "Ожидание закрытия лаунчера…"

; Win32 values for CreateFileW and MoveFileExW.
!define /math OPEN_FOR_REPLACING 0x40000000 | 0x00010000 ; GENERIC_WRITE | DELETE
!define SHARE_ALL 7 ; FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
!define OPEN_EXISTING 3
!define ERROR_SHARING_VIOLATION 32
!define ERROR_LOCK_VIOLATION 33
!define /math MOVE_REPLACING 0x1 | 0x8 ; MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH

; Sets RESULT to 1 when another process holds PATH so that it cannot be written, else 0.
; ($R8 and $R9 are its scratch.)
!macro _FileInUse PATH RESULT
  System::Call 'kernel32::CreateFileW(w "${PATH}", i ${OPEN_FOR_REPLACING}, i ${SHARE_ALL}, p 0, i ${OPEN_EXISTING}, i 0, p 0) p.R9 ?e'
  Pop $R8
  StrCpy ${RESULT} 0
  ${If} $R9 P<> -1
    System::Call 'kernel32::CloseHandle(p R9)'
  ${ElseIf} $R8 == ${ERROR_SHARING_VIOLATION}
  ${OrIf} $R8 == ${ERROR_LOCK_VIOLATION}
    StrCpy ${RESULT} 1
  ${EndIf}
!macroend

; The waiting, for the installer and (with PREFIX "un.") the uninstaller.
!macro _WaitForProgramFunction PREFIX TEXT
  Function ${PREFIX}WaitForProgram
    Push $R6
    Push $R7
    Push $R8
    Push $R9
    StrCpy $R7 0
    ${Do}
      !insertmacro _FileInUse "$INSTDIR\${PROGRAM_FILE}" $R6
      ${If} $R6 == 0
        !insertmacro _FileInUse "$INSTDIR\${LOADER_FILE}" $R6
      ${EndIf}
      ${IfThen} $R6 == 0 ${|} ${ExitDo} ${|}
      ${If} $R7 == 0
        DetailPrint "${WAITING_TEXT}"
      ${EndIf}
      IntOp $R7 $R7 + 1
      ${If} $R7 > ${WAIT_STEPS}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${TEXT}" /SD IDCANCEL IDRETRY +3
        SetErrorLevel 1
        Quit
        StrCpy $R7 1
      ${EndIf}
      Sleep 250
    ${Loop}
    Pop $R9
    Pop $R8
    Pop $R7
    Pop $R6
  FunctionEnd
!macroend
!insertmacro _WaitForProgramFunction "" "${STILL_RUNNING_INSTALL_TEXT}"
!insertmacro _WaitForProgramFunction "un." "${STILL_RUNNING_UNINSTALL_TEXT}"

; Moves the file written aside over NAME in the install folder. A refusal gets NSIS's own question
; about a file it cannot write: Abort ends the installation, Ignore keeps the old file.
!macro _ReplaceWithAside NAME
  ${Do}
    System::Call 'kernel32::MoveFileExW(w "$INSTDIR\${NAME}${ASIDE_SUFFIX}", w "$INSTDIR\${NAME}", i ${MOVE_REPLACING}) i.R9'
    ${IfThen} $R9 != 0 ${|} ${ExitDo} ${|}
    StrCpy $0 "$INSTDIR\${NAME}"
    MessageBox MB_ABORTRETRYIGNORE|MB_ICONSTOP "$(^FileError)" /SD IDABORT IDRETRY +4 IDIGNORE +2
    Abort
    Delete "$INSTDIR\${NAME}${ASIDE_SUFFIX}"
    ${ExitDo}
  ${Loop}
!macroend

; Writes the program and the loader from STAGE into the install folder, once the old ones are free.
!macro InstallProgramFiles STAGE
  Call WaitForProgram
  File "/oname=$INSTDIR\${PROGRAM_FILE}${ASIDE_SUFFIX}" "${STAGE}/${PROGRAM_FILE}"
  File "/oname=$INSTDIR\${LOADER_FILE}${ASIDE_SUFFIX}" "${STAGE}/${LOADER_FILE}"
  !insertmacro _ReplaceWithAside "${PROGRAM_FILE}"
  !insertmacro _ReplaceWithAside "${LOADER_FILE}"
!macroend

; What an interrupted installation left beside the program (.onInstFailed).
!macro DeleteAsideFiles
  Delete "$INSTDIR\${PROGRAM_FILE}${ASIDE_SUFFIX}"
  Delete "$INSTDIR\${LOADER_FILE}${ASIDE_SUFFIX}"
!macroend
