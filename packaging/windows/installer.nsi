; The KALDO8 PC Logger's installer: per user, without administrator rights,
; into %LOCALAPPDATA%\Programs\KALDO8 PC Logger. Built by
; scripts/windows-installer.sh, which passes:
;   VERSION   the version the program shows (APP_VERSION)
;   VERSION4  the same as four numbers, for the installer's version resource
;   STAGE     the unpacked package (what the zip holds)
;   FILES     an include with the package's File lines, one folder at a time
;   UNFILES   an include with the matching Delete and RMDir lines
;   OUTFILE   the installer to write
;   ICON      the program's .ico
; Command line: /S installs silently, /AUTOSTART also starts it with Windows;
; the uninstaller's /S keeps settings and data.
; Settings (%LOCALAPPDATA%\ORVIK\KALDO4_Logger) and recorded data are never
; touched by an install or an upgrade; the uninstaller removes them only when
; the user ticks that.

; A 64-bit installer for a 64-bit program (and for Wine without its 32-bit half).
Target amd64-unicode
ManifestDPIAware true
ManifestSupportedOS all
RequestExecutionLevel user
SetCompressor /SOLID lzma
; Files keep the times of the package (the commit's): two builds of one
; commit give the same installer.
SetDateSave on
SetOverwrite on

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"

!define PRODUCT "KALDO8 PC Logger"
!define PUBLISHER "ORVIK"
!define EXE "kaldo8_logger.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The program's "Start at login" switch writes this value (src/settings/autostart_win32.cpp).
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
!define RUN_VALUE "KALDO8 PC Logger"
!define SETTINGS_DIR "$LOCALAPPDATA\ORVIK\KALDO4_Logger"
!define DATA_DIR "$PROFILE\Documents\ORVIK\KALDO4_LOGGER"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_LANGDLL_ALLLANGUAGES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Polish"

LangString SecProgram ${LANG_ENGLISH} "${PRODUCT}"
LangString SecProgram ${LANG_POLISH} "${PRODUCT}"
LangString SecAutostart ${LANG_ENGLISH} "Start with Windows"
LangString SecAutostart ${LANG_POLISH} "Uruchamiaj razem z systemem Windows"
LangString DescProgram ${LANG_ENGLISH} "The program, its Start menu entry and its uninstaller."
LangString DescProgram ${LANG_POLISH} "Program, jego skrót w menu Start i deinstalator."
LangString DescAutostart ${LANG_ENGLISH} "Starts logging at login, with the window in the notification area. The program's footer switches it on and off later."
LangString DescAutostart ${LANG_POLISH} "Rejestracja rusza po zalogowaniu, okno w obszarze powiadomień. Później włącza i wyłącza to przełącznik w stopce programu."
LangString StillRunning ${LANG_ENGLISH} "${PRODUCT} is still running and did not close. Close it, then choose Retry."
LangString StillRunning ${LANG_POLISH} "${PRODUCT} nadal działa i nie został zamknięty. Zamknij go, a potem wybierz Ponów."
LangString UnSecProgram ${LANG_ENGLISH} "Program"
LangString UnSecProgram ${LANG_POLISH} "Program"
LangString UnSecSettings ${LANG_ENGLISH} "Settings (thresholds, language, folder)"
LangString UnSecSettings ${LANG_POLISH} "Ustawienia (progi, język, folder)"
LangString UnSecData ${LANG_ENGLISH} "Recorded data in Documents\ORVIK\KALDO4_LOGGER"
LangString UnSecData ${LANG_POLISH} "Zapisane dane w Dokumenty\ORVIK\KALDO4_LOGGER"
LangString UnDescProgram ${LANG_ENGLISH} "The program, its shortcut and its start at login. Settings and data stay unless ticked below."
LangString UnDescProgram ${LANG_POLISH} "Program, jego skrót i uruchamianie po zalogowaniu. Ustawienia i dane zostają, jeśli nie zaznaczysz ich niżej."
LangString UnDescSettings ${LANG_ENGLISH} "Also removes the settings folder %LOCALAPPDATA%\ORVIK\KALDO4_Logger."
LangString UnDescSettings ${LANG_POLISH} "Usuwa też folder ustawień %LOCALAPPDATA%\ORVIK\KALDO4_Logger."
LangString UnDescData ${LANG_ENGLISH} "Also deletes the day files (KALDO8_*.csv) of the default data folder. Files in other folders are kept."
LangString UnDescData ${LANG_POLISH} "Usuwa też pliki dzienne (KALDO8_*.csv) z domyślnego folderu danych. Pliki w innych folderach zostają."

Var closed_running

; Whether a copy runs for this user: it holds its instance lock in the
; settings folder, open for reading only (src/storage/folder_lock_win32.cpp),
; so that opening it for writing fails. Leaves 1 or 0 in $R0.
!macro LOCK_HELD un
Function ${un}lock_held
  StrCpy $R0 0
  System::Call 'kernel32::CreateFileW(w "${SETTINGS_DIR}\.kaldo8.instance.lock", i 0x40000000, i 7, p 0, i 3, i 0x80, p 0) p .r9 ?e'
  Pop $R1
  ${If} $9 == -1
    ; 2, 3: no lock file, no folder: nothing runs.
    ${If} $R1 <> 2
    ${AndIf} $R1 <> 3
      StrCpy $R0 1
    ${EndIf}
  ${Else}
    System::Call 'kernel32::CloseHandle(p r9)'
  ${EndIf}
FunctionEnd
!macroend
!insertmacro LOCK_HELD ""
!insertmacro LOCK_HELD "un."

; Asks a running copy to close in order (WM_CLOSE to its windows, what
; Windows sends when a window is closed: the program ends logging with every
; row on disk, unasked) and waits until it has given up its lock and its
; program file can go.
!macro CLOSE_RUNNING un
Function ${un}close_running
  StrCpy $closed_running 0
  Call ${un}lock_held
  ${If} $R0 == 1
    nsExec::Exec '"$SYSDIR\taskkill.exe" /im ${EXE}'
    Pop $0
    StrCpy $closed_running 1
  ${EndIf}
  StrCpy $1 0
  retry:
    Call ${un}lock_held
    ${If} $R0 == 0
      ; Windows keeps a running program's file from being deleted.
      ClearErrors
      Delete "$INSTDIR\${EXE}"
      IfFileExists "$INSTDIR\${EXE}" 0 done
    ${EndIf}
    IntOp $1 $1 + 1
    ${If} $1 < 60
      Sleep 250
      Goto retry
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(StillRunning)" /SD IDCANCEL IDRETRY again
    Abort
  again:
    StrCpy $1 0
    Goto retry
  done:
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING ""
!insertmacro CLOSE_RUNNING "un."


Section "!$(SecProgram)" sec_program
  SectionIn RO
  SetShellVarContext current
  Call close_running
  SetOutPath "$INSTDIR"
  ; An upgrade writes over the program's files; settings and data live
  ; elsewhere and stay as they are.
  !include "${FILES}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  ; The copy that was closed for the upgrade runs again, now the new one.
  ${If} $closed_running == 1
    Exec '"$INSTDIR\${EXE}"'
  ${EndIf}
SectionEnd

; Off unless chosen; the value is the one the program's switch writes, so
; the switch shows it on and turns it off.
Section /o "$(SecAutostart)" sec_autostart
  WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\${EXE}" --autostart'
  DeleteRegValue HKCU "${APPROVED_KEY}" "${RUN_VALUE}"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${sec_program} "$(DescProgram)"
  !insertmacro MUI_DESCRIPTION_TEXT ${sec_autostart} "$(DescAutostart)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  SetShellVarContext current
  ; /AUTOSTART: start with Windows, for an unattended install (/S).
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AUTOSTART" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${sec_autostart}
  ${EndIf}
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
  SetShellVarContext current
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "!un.$(UnSecProgram)" un_sec_program
  SectionIn RO
  SetShellVarContext current
  Call un.close_running
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; A start at login of a program that is gone would fail at every login.
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  DeleteRegValue HKCU "${APPROVED_KEY}" "${RUN_VALUE}"
SectionEnd

Section /o "un.$(UnSecSettings)" un_sec_settings
  RMDir /r "${SETTINGS_DIR}"
  RMDir "$LOCALAPPDATA\ORVIK"
SectionEnd

; Only the day files of the default folder: a folder chosen in the program
; may hold anything else.
Section /o "un.$(UnSecData)" un_sec_data
  Delete "${DATA_DIR}\KALDO8_*.csv"
  RMDir "${DATA_DIR}"
  RMDir "$PROFILE\Documents\ORVIK"
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${un_sec_program} "$(UnDescProgram)"
  !insertmacro MUI_DESCRIPTION_TEXT ${un_sec_settings} "$(UnDescSettings)"
  !insertmacro MUI_DESCRIPTION_TEXT ${un_sec_data} "$(UnDescData)"
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END
