; The installer: per machine, under Program Files, with an empty price
; list, the import, a Start menu folder (the program, and "Import a price
; list"), Explorer's "Send to" entry for the import, a desktop shortcut to
; it on request, and an entry in Apps & features. A reinstall, an upgrade or
; an uninstall never touches a price list already there.
; makensis -DVERSION=1.0 -DBUILD=<build folder> -DOUTFILE=<setup.exe> corvanta-search.nsi
; A 64-bit installer: it runs where the program runs, and installs under the
; 64-bit Program Files.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Corvanta Product Search"
!define IMPORT_SHORTCUT "Import a price list"
!define IMPORT_DESCRIPTION "Load a supplier's price list into ${PRODUCT}: drop its file here, or open this to choose it"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\CorvantaProductSearch"
!define MENU_FOLDER "$SMPROGRAMS\${PRODUCT}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Corvanta Product Search"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "CompanyName" "Corvanta"
VIAddVersionKey "LegalCopyright" "Corvanta"

!define MUI_ICON "${BUILD}/app/corvanta-search.ico"
!define MUI_UNICON "${BUILD}/app/corvanta-search.ico"
!define MUI_COMPONENTSPAGE_NODESC
; The last page starts the program as the user who is signed in, not as the
; administrator the installer runs as (Explorer starts it).
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function StartProgram
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\corvanta-search.exe"'
FunctionEnd

; A shortcut to the import, which asks before it imports (--ask). The list is
; in Program Files, which only administrators may write: the shortcut runs
; as administrator (the link's SLDF_RUNAS_USER flag, bit 0x20 of the byte at
; 0x15).
!macro ImportShortcut LINK
  CreateShortCut "${LINK}" "$INSTDIR\corvanta-import.exe" "--ask" \
    "$INSTDIR\corvanta-import.exe" 0 SW_SHOWNORMAL "" "${IMPORT_DESCRIPTION}"
  FileOpen $0 "${LINK}" a
  FileSeek $0 0x15 SET
  FileReadByte $0 $1
  IntOp $1 $1 | 0x20
  FileSeek $0 0x15 SET
  FileWriteByte $0 $1
  FileClose $0
!macroend

Section "${PRODUCT}" SectionProgram
  SectionIn RO
  SetShellVarContext all
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "${BUILD}/corvanta-search.exe"
  File "${BUILD}/corvanta-import.exe"
  File "/oname=README.txt" "${SOURCE}/README.txt"
  ; The empty price list only where there is none: an imported one stays.
  SetOverwrite off
  File "${BUILD}/Products.mdb"
  SetOverwrite on
  ; Counter clerks run the program as themselves: they may read the list,
  ; and the shop's manager (an administrator) replaces it.
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; Version 1.0's shortcuts stood alone in the Start menu.
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${IMPORT_SHORTCUT}.lnk"
  CreateDirectory "${MENU_FOLDER}"
  CreateShortCut "${MENU_FOLDER}\${PRODUCT}.lnk" "$INSTDIR\corvanta-search.exe" "" \
    "$INSTDIR\corvanta-search.exe" 0
  !insertmacro ImportShortcut "${MENU_FOLDER}\${IMPORT_SHORTCUT}.lnk"
  ; Apps & features shows the size, in KB.
  ${GetSize} "$INSTDIR" "/S=0K" $2 $3 $4
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Corvanta"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\corvanta-search.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Explorer's "Send to" menu is each user's own: the one of the manager who
; installs.
Section "Send to: ${IMPORT_SHORTCUT}" SectionSendTo
  SetShellVarContext current
  !insertmacro ImportShortcut "$SENDTO\${IMPORT_SHORTCUT}.lnk"
SectionEnd

Section /o "Desktop shortcut: ${IMPORT_SHORTCUT}" SectionDesktop
  SetShellVarContext all
  !insertmacro ImportShortcut "$DESKTOP\${IMPORT_SHORTCUT}.lnk"
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  Delete "$INSTDIR\corvanta-search.exe"
  Delete "$INSTDIR\corvanta-import.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  Delete "${MENU_FOLDER}\${PRODUCT}.lnk"
  Delete "${MENU_FOLDER}\${IMPORT_SHORTCUT}.lnk"
  RMDir "${MENU_FOLDER}"
  Delete "$DESKTOP\${IMPORT_SHORTCUT}.lnk"
  SetShellVarContext current
  Delete "$SENDTO\${IMPORT_SHORTCUT}.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; Products.mdb stays, and with it the folder: the shop's price list is
  ; never removed by an uninstall. The manager is told where it is.
  IfFileExists "$INSTDIR\Products.mdb" 0 done
    DetailPrint "The price list was kept: $INSTDIR\Products.mdb"
    MessageBox MB_OK|MB_ICONINFORMATION \
      "${PRODUCT} was removed. Its price list was kept, in case it is installed again:$\r$\n$\r$\n$INSTDIR\Products.mdb$\r$\n$\r$\nDelete that folder when the list is no longer needed." \
      /SD IDOK
  done:
  RMDir "$INSTDIR"
SectionEnd
