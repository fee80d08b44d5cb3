; The Windows installer of the stock reports: the programs, the README, the
; user guide and the manual pages as text into one directory (by default
; C:\Program Files\Stock Reports), that directory on the machine's PATH, an
; uninstaller, the entry in Add or Remove Programs, and a Start-menu folder
; "Stock Reports" whose shortcuts run the reports for the database folder
; chosen on a page of its own (by default C:\STOCK). /S installs
; silently, /STOCKDIR=DIR takes the database folder, /D=DIR (last on the
; command line) installs elsewhere; the uninstaller takes /S too.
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
!include "FileFunc.nsh"
!include "${FILES}"

!define PRODUCT "Stock Reports"
!define PUBLISHER "Stock reports maintainers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\StockReports"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
!define START_MENU "$SMPROGRAMS\${PRODUCT}"
!define DEFAULT_STOCK_DIR "C:\STOCK"

; The database folder the shortcuts name, which the Start menu's reports
; and command prompt open.
Var StockDir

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
!define MUI_PAGE_HEADER_TEXT "Choose the Database Folder"
!define MUI_PAGE_HEADER_SUBTEXT "Choose the folder that holds the stock database."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The Start menu's Inventory Listing and Physical Inventory Report print the stock database in this folder (STOCKDAT.DTA, CODEX.IDX, ... as the DOS PC wrote them). It is made if missing, and never removed. To use another folder later, change it at the end of the shortcut's Target (Properties)."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Database folder"
!define MUI_DIRECTORYPAGE_VARIABLE $StockDir
!define MUI_DIRECTORYPAGE_VERIFYONLEAVE
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowDatabasePage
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

; The database stays where it is, so the room the programs take is no
; matter of its drive.
Function ShowDatabasePage
  ShowWindow $mui.DirectoryPage.SpaceRequired ${SW_HIDE}
  ShowWindow $mui.DirectoryPage.SpaceAvailable ${SW_HIDE}
FunctionEnd

; The folder chosen the last time, else C:\STOCK; /STOCKDIR=DIR (in quotes
; when it holds a blank) chooses it on the command line, a silent install
; above all.
Function ChooseStockDir
  ReadRegStr $StockDir HKLM "${UNINSTALL_KEY}" "DatabaseFolder"
  ${If} $StockDir == ""
    StrCpy $StockDir "${DEFAULT_STOCK_DIR}"
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/STOCKDIR=" $1
  ${IfNot} ${Errors}
    ; GetOptions keeps the quotes of /STOCKDIR="D:\My Data".
    StrCpy $2 $1 1
    ${If} $2 == '"'
      StrCpy $1 $1 "" 1
      StrCpy $2 $1 "" -1
      ${If} $2 == '"'
        StrCpy $1 $1 -1
      ${EndIf}
    ${EndIf}
    ; A relative folder would be taken from wherever a shortcut starts.
    StrCpy $2 $1 2 1
    StrCpy $3 $1 2
    ${If} $2 != ":\"
    ${AndIf} $3 != "\\"
      MessageBox MB_OK|MB_ICONSTOP "/STOCKDIR=$1 is no full path of a folder: give one such as /STOCKDIR=D:\STOCK." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    StrCpy $StockDir $1
  ${EndIf}
FunctionEnd

; The folder without a final backslash but for a drive's root (D:\), and
; in $0 as the shortcuts' one argument, in quotes: a final backslash would
; escape the closing quote, so a root's is doubled, which a program reads
; as one.
Function NormaliseStockDir
  ${Do}
    StrCpy $1 $StockDir "" -1
    ${If} $1 != "\"
      ${ExitDo}
    ${EndIf}
    StrCpy $StockDir $StockDir -1
  ${Loop}
  StrCpy $0 '"$StockDir"'
  StrLen $1 $StockDir
  ${If} $1 == 2
    StrCpy $StockDir "$StockDir\"
    StrCpy $0 '"$StockDir\"'
  ${EndIf}
FunctionEnd

Function .onInit
  SetShellVarContext all
  SetRegView 64
  !insertmacro RequireAdministrator
  Call ChooseStockDir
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

  ; The shortcuts start in the database folder, so that a printout to a
  ; file and RECSTOR.ERR land beside the database; made here if missing,
  ; for the database to be copied into.
  Call NormaliseStockDir
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DatabaseFolder" "$StockDir"
  ; Over an earlier install the shortcuts are made anew; a copy the user
  ; made beside them stays.
  CreateDirectory "${START_MENU}"
  SetOutPath "$StockDir"
  CreateShortCut "${START_MENU}\Inventory Listing.lnk" "$INSTDIR\quendix.exe" "$0" \
    "$INSTDIR\quendix.exe" 0 SW_SHOWNORMAL "" "The inventory listing of the stock database in $StockDir"
  CreateShortCut "${START_MENU}\Physical Inventory Report.lnk" "$INSTDIR\physical.exe" "$0" \
    "$INSTDIR\physical.exe" 0 SW_SHOWNORMAL "" "The physical inventory report of the stock database in $StockDir"
  ; cmd.exe expands %PATH% itself: the programs come first, whatever the
  ; machine PATH holds.
  CreateShortCut "${START_MENU}\Stock Reports Command Prompt.lnk" "$SYSDIR\cmd.exe" \
    '/k set "PATH=$INSTDIR;%PATH%"& echo quendix . and physical . report the database in this folder; quendix --help tells more.' \
    "$SYSDIR\cmd.exe" 0 SW_SHOWNORMAL "" "A command prompt in $StockDir with the stock reports' programs"
  SetOutPath "$INSTDIR"
  CreateShortCut "${START_MENU}\User Guide.lnk" "$INSTDIR\doc\user-guide.html" "" "" 0 SW_SHOWNORMAL "" \
    "The stock reports' user guide"
  CreateShortCut "${START_MENU}\Uninstall Stock Reports.lnk" "$INSTDIR\uninstall.exe" "" \
    "$INSTDIR\uninstall.exe" 0 SW_SHOWNORMAL "" "Removes the stock reports (the database stays)"
SectionEnd

Section "Uninstall"
  Call un.RemoveFromMachinePath
  ; The whole folder: a shortcut copied into it would name a program no
  ; longer there. The database folder stays, with everything in it.
  RMDir /r "${START_MENU}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  !insertmacro RemoveFiles
  Delete "$INSTDIR\uninstall.exe"
  ; Only if empty: files the user put there stay, and so does the directory.
  RMDir "$INSTDIR"
SectionEnd
