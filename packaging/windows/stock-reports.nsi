; The Windows installer of the stock reports: the programs, the README and
; the manual pages as text into one directory (by default
; C:\Program Files\Stock Reports), that directory on the machine's PATH, an
; uninstaller and the entry in Add or Remove Programs. /S installs
; silently, /D=DIR (last on the command line) elsewhere; the uninstaller
; takes /S too.
;
; tools/package-windows.sh builds it, defining VERSION, FILES (its list of
; the staged files, as the macros InstallFiles and RemoveFiles, so that the
; installer and the zip hold the same), SIZE_KB and OUTFILE.

; The programs are 64-bit only, and a 64-bit installer sees the 64-bit
; registry and Program Files without redirection.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"
!include "Util.nsh"
!include "${FILES}"

!define PRODUCT "Stock Reports"
!define PUBLISHER "Stock reports maintainers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\StockReports"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show
; Installed files take the time they are installed at, and the installer
; carries no dates of the machine that built it.
SetDateSave off

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The machine PATH is read and written through the registry functions
; themselves, not ReadRegStr and WriteRegExpandStr: those hold at most
; NSIS_MAX_STRLEN (1024) characters, and a longer PATH, common enough,
; would come back cut short. Only single entries, never longer than a
; directory name, pass through NSIS strings.
!define HKLM_HANDLE -2147483646      ; HKEY_LOCAL_MACHINE, sign-extended as a 64-bit handle
!define PATH_KEY_ACCESS 0x103        ; KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY
!define REG_SZ 1
!define REG_EXPAND_SZ 2
!define ERROR_FILE_NOT_FOUND 2
!define ENVIRONMENT_VARIABLE_MAX 32766     ; characters, the final null aside

; What the path functions share: $1 the open environment key, $2 the whole
; value in a buffer of ours, $3 its registry type (kept when written back),
; $4 its length in characters, $5 the position of the entry at hand, $6
; its address, $7 its length, $8 whether it names the install directory.
!macro PathFunctions UN
  ; Opens the environment key and reads Path whole into a new buffer with
  ; room for the number of characters on the stack besides. Sets the error
  ; flag, leaving nothing open, when it cannot.
  Function ${UN}ReadMachinePath
    Exch $9
    ClearErrors
    System::Call 'advapi32::RegOpenKeyExW(p ${HKLM_HANDLE}, w "${ENVIRONMENT_KEY}", i 0, i ${PATH_KEY_ACCESS}, *p .r1) i .r0'
    ${If} $0 != 0
      SetErrors
      Goto done
    ${EndIf}
    StrCpy $0 0
    System::Call 'advapi32::RegQueryValueExW(p r1, w "Path", p 0, *i .r3, p 0, *i r0r0) i .r5'
    ${If} $5 == ${ERROR_FILE_NOT_FOUND}
      StrCpy $3 ${REG_EXPAND_SZ}
      StrCpy $0 0
    ${ElseIf} $5 == 0
      ${If} $3 != ${REG_SZ}
      ${AndIf} $3 != ${REG_EXPAND_SZ}
        StrCpy $5 1
      ${EndIf}
    ${EndIf}
    ${If} $5 != 0
    ${AndIf} $5 != ${ERROR_FILE_NOT_FOUND}
      System::Call 'advapi32::RegCloseKey(p r1)'
      SetErrors
      Goto done
    ${EndIf}
    ; The value need not end in a null character: the buffer is zeroed,
    ; and one character longer than the room asked for.
    IntOp $5 $9 + 2
    IntOp $5 $5 * 2
    IntOp $5 $5 + $0
    System::Alloc $5
    Pop $2
    ${If} $0 != 0
      System::Call 'advapi32::RegQueryValueExW(p r1, w "Path", p 0, p 0, p r2, *i r0r0) i .r5'
      ${If} $5 != 0
        System::Free $2
        System::Call 'advapi32::RegCloseKey(p r1)'
        SetErrors
        Goto done
      ${EndIf}
    ${EndIf}
    System::Call 'kernel32::lstrlenW(p r2) i .r4'
  done:
    Pop $9
  FunctionEnd

  ; The entry at position $5: its address $6, its length $7, and $8 1 when
  ; it names the install directory, as Windows would read it: in any case,
  ; in quotes or not, with a final backslash or not, its variables expanded.
  Function ${UN}ReadPathEntry
    IntOp $0 $5 * 2
    IntPtrOp $6 $2 + $0
    System::Call 'msvcrt::wcscspn(p r6, w ";") i .r7'
    StrCpy $8 0
    ; No entry that long names a directory NSIS could install into.
    ${If} $7 >= ${NSIS_MAX_STRLEN}
      Return
    ${EndIf}
    IntOp $0 $7 + 1
    System::Call 'kernel32::lstrcpynW(w .r9, p r6, i r0)'
    StrCpy $0 $9 1
    ${If} $0 == '"'
      StrCpy $9 $9 "" 1
    ${EndIf}
    StrCpy $0 $9 "" -1
    ${If} $0 == '"'
      StrCpy $9 $9 -1
    ${EndIf}
    ExpandEnvStrings $9 $9
    ${If} $9 == $INSTDIR
      StrCpy $8 1
    ${EndIf}
    StrCpy $0 $9 "" -1
    ${If} $0 == "\"
      StrCpy $9 $9 -1
      ${If} $9 == $INSTDIR
        StrCpy $8 1
      ${EndIf}
    ${EndIf}
  FunctionEnd

  ; Writes $2 back as Path, of its type, and tells the running programs
  ; (Explorer above all, which starts the others) that the environment
  ; changed.
  Function ${UN}WriteMachinePath
    System::Call 'kernel32::lstrlenW(p r2) i .r0'
    IntOp $0 $0 + 1
    IntOp $0 $0 * 2
    System::Call 'advapi32::RegSetValueExW(p r1, w "Path", i 0, i r3, p r2, i r0) i .r0'
    ${If} $0 != 0
      SetErrors
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  FunctionEnd
!macroend
!insertmacro PathFunctions ""
!insertmacro PathFunctions "un."

; Puts the install directory at the end of the machine PATH, unless an
; entry names it already: installing again, or into the same place, adds it
; once.
Function AddToMachinePath
  StrLen $0 $INSTDIR
  Push $0
  Call ReadMachinePath
  ${If} ${Errors}
    DetailPrint "The system PATH could not be read: add $INSTDIR to it by hand."
    Return
  ${EndIf}
  StrCpy $5 0
  ${Do}
    Call ReadPathEntry
    ${If} $8 == 1
      DetailPrint "$INSTDIR is on the system PATH already."
      Goto done
    ${EndIf}
    IntOp $5 $5 + $7
    IntOp $5 $5 + 1
  ${LoopWhile} $5 <= $4
  ; No environment variable of Windows holds more.
  StrLen $0 $INSTDIR
  IntOp $0 $0 + $4
  IntOp $0 $0 + 1
  ${If} $0 > ${ENVIRONMENT_VARIABLE_MAX}
    DetailPrint "The system PATH has no room for $INSTDIR: add it by hand."
    Goto done
  ${EndIf}
  ; After a final semicolon the entry needs none before it.
  ${If} $4 != 0
    IntOp $0 $4 - 1
    IntOp $0 $0 * 2
    IntPtrOp $0 $2 + $0
    System::Call '*$0(&i2 .r0)'
    ${If} $0 != 59
      System::Call 'kernel32::lstrcatW(p r2, w ";")'
    ${EndIf}
  ${EndIf}
  System::Call 'kernel32::lstrcatW(p r2, w "$INSTDIR")'
  ClearErrors
  Call WriteMachinePath
  ${If} ${Errors}
    DetailPrint "The system PATH could not be written: add $INSTDIR to it by hand."
  ${Else}
    DetailPrint "Added $INSTDIR to the system PATH."
  ${EndIf}
done:
  System::Free $2
  System::Call 'advapi32::RegCloseKey(p r1)'
FunctionEnd

; Takes every entry naming the install directory out of the machine PATH
; and keeps all others as they were, in their order, empty ones included.
Function un.RemoveFromMachinePath
  Push 0
  Call un.ReadMachinePath
  ${If} ${Errors}
    DetailPrint "The system PATH could not be read: take $INSTDIR out of it by hand."
    Return
  ${EndIf}
  ; The value without those entries, built in a second buffer: $R0 the
  ; buffer, $R1 where the next entry goes, $R2 whether one was taken out,
  ; $R3 whether one is kept yet.
  IntOp $0 $4 + 1
  IntOp $0 $0 * 2
  System::Alloc $0
  Pop $R0
  StrCpy $R1 $R0
  StrCpy $R2 0
  StrCpy $R3 0
  StrCpy $5 0
  ${Do}
    Call un.ReadPathEntry
    ${If} $8 == 1
      StrCpy $R2 1
    ${Else}
      ${If} $R3 == 1
        System::Call 'kernel32::lstrcpynW(p R1, w ";", i 2)'
        IntPtrOp $R1 $R1 + 2
      ${EndIf}
      StrCpy $R3 1
      IntOp $0 $7 + 1
      System::Call 'kernel32::lstrcpynW(p R1, p r6, i r0)'
      IntOp $0 $7 * 2
      IntPtrOp $R1 $R1 + $0
    ${EndIf}
    IntOp $5 $5 + $7
    IntOp $5 $5 + 1
  ${LoopWhile} $5 <= $4
  ${If} $R2 == 1
    System::Free $2
    StrCpy $2 $R0
    ClearErrors
    Call un.WriteMachinePath
    ${If} ${Errors}
      DetailPrint "The system PATH could not be written: take $INSTDIR out of it by hand."
    ${Else}
      DetailPrint "Took $INSTDIR out of the system PATH."
    ${EndIf}
  ${Else}
    System::Free $R0
  ${EndIf}
  System::Free $2
  System::Call 'advapi32::RegCloseKey(p r1)'
FunctionEnd

; Both write under Program Files and HKLM: refused plainly, rather than
; half done, without an administrator.
!macro RequireAdministrator
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} must be installed and removed by an administrator." /SD IDOK
    SetErrorLevel 740
    Quit
  ${EndIf}
!macroend

Function .onInit
  SetShellVarContext all
  SetRegView 64
  !insertmacro RequireAdministrator
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
  !insertmacro RequireAdministrator
FunctionEnd

Section "${PRODUCT}"
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}

  Call AddToMachinePath
SectionEnd

Section "Uninstall"
  Call un.RemoveFromMachinePath
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  !insertmacro RemoveFiles
  Delete "$INSTDIR\uninstall.exe"
  ; Only if empty: files the user put there stay, and so does the directory.
  RMDir "$INSTDIR"
SectionEnd
