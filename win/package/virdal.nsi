; The installer of Вирдал for 64-bit Windows (makensis, through make-installer.sh,
; which defines VERSION, VERSION4, ICON, OUTFILE, FILES, UNFILES, LICENSE and
; SIZE_KB). Installs into Program Files\Вирдал for every user of the computer:
; the program, a Start-menu shortcut (the program then works in
; Documents\Вирдал of whoever starts it), a desktop shortcut when chosen, the
; uninstaller and its entry among the installed programs, and the drafting
; font osifont in the Windows fonts folder when it is not there yet (AutoCAD
; shows the template's texts in it). Its pages: welcome, the licences, the
; components, the folder, the progress and the last page, which offers to
; start the program. /S installs (without the desktop shortcut) and
; uninstalls without a window.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include WinMessages.nsh

!define PRODUCT "Вирдал"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Virdal"
!define FONTS_KEY "Software\Microsoft\Windows NT\CurrentVersion\Fonts"
!define FONT_NAME "osifont (TrueType)"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1049 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка программы ${PRODUCT}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "Лицензии — в папке licenses программы"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
; The GPL asks for no acceptance: the page is read and left with «Далее».
!define MUI_LICENSEPAGE_TEXT_TOP "Лицензия программы и её компонентов:"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Вирдал распространяется свободно на условиях GNU GPL версии 3 или более поздней. Нажмите кнопку «Далее», чтобы продолжить."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Запустить Вирдал"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; The program is started as the user, not with the installer's administrator
; rights: through the desktop's Explorer, by its Start-menu shortcut (so that
; it works in Documents\Вирдал as from the menu). Wine has no such rights to
; drop, and its Explorer shows a shortcut instead of starting it: there the
; program is started directly, as the shortcut would.
Function StartProgram
  ClearErrors
  EnumRegKey $0 HKLM "Software\Wine" 0
  ${If} ${Errors}
    Exec '"$WINDIR\explorer.exe" "$SMPROGRAMS\${PRODUCT}.lnk"'
  ${Else}
    SetOutPath "$INSTDIR"
    Exec '"$INSTDIR\virdal.exe" --documents'
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Вирдал" SecProgram
  SectionIn RO

  ; An earlier installation is removed first by its own uninstaller, so that
  ; no file of the old version stays behind.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\Uninstall.exe"
    ExecWait '"$0\Uninstall.exe" /S _?=$0'
    Delete "$0\Uninstall.exe"
    RMDir "$0"
  ${EndIf}

  !include "${FILES}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The shortcut's program works in Documents\Вирдал of the user (made at its
  ; first start), since the program's folder is not writable for users.
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\virdal.exe" "--documents" \
    "$INSTDIR\virdal.exe" 0 SW_SHOWNORMAL "" "Проектирование спиральных свёрл и их чертежи"

  ; The drafting font, unless the computer has it already.
  ${IfNot} ${FileExists} "$FONTS\osifont.ttf"
    CopyFiles /SILENT "$INSTDIR\osifont.ttf" "$FONTS\osifont.ttf"
    ${If} ${FileExists} "$FONTS\osifont.ttf"
      WriteRegStr HKLM "${FONTS_KEY}" "${FONT_NAME}" "osifont.ttf"
      System::Call 'gdi32::AddFontResourceW(w "$FONTS\osifont.ttf") i'
      SendMessage ${HWND_BROADCAST} ${WM_FONTCHANGE} 0 0 /TIMEOUT=2000
      WriteRegDWORD HKLM "${UNINSTALL_KEY}" "FontInstalled" 1
    ${EndIf}
  ${EndIf}

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\virdal.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Not chosen unless the page's box is ticked (nor by a silent install).
Section /o "Ярлык на рабочем столе" SecDesktop
  CreateShortCut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\virdal.exe" "--documents" \
    "$INSTDIR\virdal.exe" 0 SW_SHOWNORMAL "" "Проектирование спиральных свёрл и их чертежи"
SectionEnd

; Removes what the installer put there, file by file; the users' catalogues
; and settings stay.
Section "Uninstall"
  !include "${UNFILES}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"

  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "FontInstalled"
  ${If} $0 = 1
    System::Call 'gdi32::RemoveFontResourceW(w "$FONTS\osifont.ttf") i'
    DeleteRegValue HKLM "${FONTS_KEY}" "${FONT_NAME}"
    Delete /REBOOTOK "$FONTS\osifont.ttf"
    SendMessage ${HWND_BROADCAST} ${WM_FONTCHANGE} 0 0 /TIMEOUT=2000
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
