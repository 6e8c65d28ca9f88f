; The installer: per machine, under Program Files, with an empty price
; list, the import, Start menu shortcuts (the program, and "Import a price
; list" to drop a supplier's file on) and an entry in Apps & features. A reinstall,
; an upgrade or an uninstall never touches a price list already there.
; makensis -DVERSION=1.0 -DBUILD=<build folder> -DOUTFILE=<setup.exe> corvanta-search.nsi
; A 64-bit installer: it runs where the program runs, and installs under the
; 64-bit Program Files.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define PRODUCT "Corvanta Product Search"
!define IMPORT_SHORTCUT "Import a price list"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\CorvantaProductSearch"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Corvanta Product Search"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
Icon "${BUILD}/app/corvanta-search.ico"
UninstallIcon "${BUILD}/app/corvanta-search.ico"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "CompanyName" "Corvanta"
VIAddVersionKey "LegalCopyright" "Corvanta"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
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
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\corvanta-search.exe" "" \
    "$INSTDIR\corvanta-search.exe" 0
  ; A supplier's file dropped on it is imported after a look and a question
  ; (--ask). The list is in Program Files, which only administrators may
  ; write: the shortcut runs as administrator (the link's SLDF_RUNAS_USER
  ; flag, bit 0x20 of the byte at 0x15).
  CreateShortCut "$SMPROGRAMS\${IMPORT_SHORTCUT}.lnk" "$INSTDIR\corvanta-import.exe" "--ask" \
    "$INSTDIR\corvanta-search.exe" 0 SW_SHOWNORMAL "" \
    "Drop a supplier's price list file here to load it into ${PRODUCT}"
  FileOpen $0 "$SMPROGRAMS\${IMPORT_SHORTCUT}.lnk" a
  FileSeek $0 0x15 SET
  FileReadByte $0 $1
  IntOp $1 $1 | 0x20
  FileSeek $0 0x15 SET
  FileWriteByte $0 $1
  FileClose $0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Corvanta"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\corvanta-search.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  Delete "$INSTDIR\corvanta-search.exe"
  Delete "$INSTDIR\corvanta-import.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${IMPORT_SHORTCUT}.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; Products.mdb stays, and with it the folder: the shop's price list is
  ; never removed by an uninstall.
  RMDir "$INSTDIR"
SectionEnd
