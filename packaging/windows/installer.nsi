; The InfoFile installer, one for each build. scripts/build-windows.sh passes:
;   VERSION  the brochure's version
;   APP      the name it installs under (folder, Start menu, uninstall entry)
;   PUBLISHER  who makes the brochure, for the uninstall entry
;   ARCH     win64 or win32, the build it installs
;   SOURCE   the folder out/windows/ARCH, installed as it is
;   UNINSTALL_FILES  an include of one Delete line per file of SOURCE
;   OUTFILE  where the installer goes
;   ICON     the program's icon
;   COMPRESSOR  (optional) lzma, the default, zlib or bzip2
;   PROGRAM  the program's file name in SOURCE (default InfoFile.exe;
;            infofile-brochure export names it after the brochure)
; It writes the program's folder under Program Files, one Start-menu
; shortcut and the uninstall entry, and nothing else.
!if "${ARCH}" == "win64"
  ; A 64-bit installer for the 64-bit program: it starts only where that runs.
  Target amd64-unicode
  !define PROGRAM_FILES "$PROGRAMFILES64"
!else if "${ARCH}" == "win32"
  ; The 32-bit program runs everywhere; on 64-bit Windows it goes where
  ; Windows keeps 32-bit programs, its uninstall entry in the 32-bit view.
  Target x86-unicode
  !define PROGRAM_FILES "$PROGRAMFILES"
!else
  !error "ARCH must be win64 or win32"
!endif
; lzma unless COMPRESSOR says otherwise: export asks for bzip2, which packs
; a folder in a tenth of the time for a third more bytes.
!ifndef COMPRESSOR
  !define COMPRESSOR lzma
!endif
SetCompressor /SOLID ${COMPRESSOR}
!ifndef PROGRAM
  !define PROGRAM "InfoFile.exe"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "${PROGRAM_FILES}\${APP}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

; The licence on a page of its own, before anything is installed.
LicenseData "${SOURCE}\LICENSE.txt"
Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; For every user: the shortcut goes to the common Start menu.
Function .onInit
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "InfoFile"
  SetOutPath "$INSTDIR"
  File "${SOURCE}\*.*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ; The program starts in its own folder, where its music is.
  CreateShortCut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${APP}.lnk"
  ; Only the files the installer put there, then the folder if it is empty.
  !include "${UNINSTALL_FILES}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
