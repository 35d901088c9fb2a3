; The 64-bit InfoFile installer. scripts/build-windows.sh passes:
;   VERSION  the program's version
;   SOURCE   the folder out/windows/win64, installed as it is
;   OUTFILE  where the installer goes
;   ICON     the program's icon
; It writes the program's folder under Program Files, one Start-menu
; shortcut and the uninstall entry, and nothing else.
; A 64-bit installer for the 64-bit program: it starts only where that runs.
Target amd64-unicode
SetCompressor /SOLID lzma

!define APP "InfoFile"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\${APP}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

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
  CreateShortCut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\InfoFile.exe" "" "$INSTDIR\InfoFile.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Kelvora Party"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\InfoFile.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${APP}.lnk"
  ; Only the files the installer put there, then the folder if it is empty.
  Delete "$INSTDIR\InfoFile.exe"
  Delete "$INSTDIR\fmod.dll"
  Delete "$INSTDIR\invkp3.it"
  Delete "$INSTDIR\SDL2.dll"
  Delete "$INSTDIR\zlib1.dll"
  Delete "$INSTDIR\libwinpthread-1.dll"
  Delete "$INSTDIR\sserife.fon"
  Delete "$INSTDIR\DejaVuSans.ttf"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
