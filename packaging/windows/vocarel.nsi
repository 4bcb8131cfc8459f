; The Windows installer of Vocarel (makensis, run by scripts/windows-package.sh).
;
; Installs for the current user without administrator rights, into
; %LOCALAPPDATA%\Programs\Vocarel; with /ALLUSERS, run as an administrator, for every user into
; Program Files. Adds a Start-menu shortcut and an entry under Apps / Programs and Features.
; A new version installs over an older one in the same folder: the older one's own uninstaller
; takes its files away first. Neither the uninstaller nor an upgrade touches the settings
; folder %APPDATA%\Zephra42Vocarel.
;
; Silent: vocarel-<version>-setup.exe /S [/ALLUSERS] [/D=C:\folder]   (/D last, unquoted)
;         uninstall.exe /S
;
; Defined by the caller: VERSION (1.0.4), STAGE (the folder to install), OUTFILE,
; UNINSTALL_LIST (the Delete/RMDir lines for the staged files), LICENSE (a text file).

Unicode true
; A 64-bit installer: the 32-bit one does not start on a 64-bit-only Windows (or Wine).
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel user

!define APP_NAME "Zephra42 Vocarel"
!define APP_EXE "vocarel.exe"
!define UNINSTALL_EXE "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zephra42Vocarel"
!define SHORTCUT "$SMPROGRAMS\Vocarel.lnk"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
BrandingText "${APP_NAME} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=0 "CompanyName" "Zephra42"
VIAddVersionKey /LANG=0 "LegalCopyright" "Zephra42"
VIAddVersionKey /LANG=0 "FileDescription" "${APP_NAME} installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define MUI_ICON "${STAGE}\resources\assets\icon.ico"
!define MUI_UNICON "${STAGE}\resources\assets\icon.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${APP_EXE}"

!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The program's own interface languages; the user's Windows language picks one.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "PortugueseBR"
!insertmacro MUI_LANGUAGE "Spanish"
!insertmacro MUI_LANGUAGE "French"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "Italian"

LangString NEEDS_ADMIN ${LANG_ENGLISH} "Installing for all users needs administrator rights. Start the installer as an administrator, or without /ALLUSERS to install for yourself."
LangString NEEDS_ADMIN ${LANG_PORTUGUESEBR} "Instalar para todos os usuarios exige direitos de administrador. Abra o instalador como administrador, ou sem /ALLUSERS para instalar so para voce."
LangString NEEDS_ADMIN ${LANG_SPANISH} "Instalar para todos los usuarios requiere derechos de administrador. Abra el instalador como administrador, o sin /ALLUSERS para instalarlo solo para usted."
LangString NEEDS_ADMIN ${LANG_FRENCH} "L'installation pour tous les utilisateurs demande les droits d'administrateur. Lancez l'installateur en administrateur, ou sans /ALLUSERS pour l'installer pour vous seul."
LangString NEEDS_ADMIN ${LANG_GERMAN} "Die Installation fuer alle Benutzer braucht Administratorrechte. Starten Sie das Installationsprogramm als Administrator oder ohne /ALLUSERS fuer Sie allein."
LangString NEEDS_ADMIN ${LANG_ITALIAN} "L'installazione per tutti gli utenti richiede i diritti di amministratore. Avvia il programma di installazione come amministratore, o senza /ALLUSERS per installarlo solo per te."

Var AllUsers

Function .onInit
  SetRegView 64
  StrCpy $AllUsers 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ALLUSERS" $1
  ${IfNot} ${Errors}
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
      MessageBox MB_ICONSTOP|MB_OK "$(NEEDS_ADMIN)" /SD IDOK
      SetErrorLevel 740
      Quit
    ${EndIf}
    StrCpy $AllUsers 1
  ${EndIf}

  ${If} $AllUsers == 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
  ; $INSTDIR is set here only by /D. Otherwise an installed version's folder is kept, so
  ; that an upgrade replaces it in place.
  ${If} $INSTDIR == ""
    ReadRegStr $INSTDIR SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $INSTDIR == ""
    ${If} $AllUsers == 1
      StrCpy $INSTDIR "$PROGRAMFILES64\Vocarel"
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\Vocarel"
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Vocarel" SecMain
  SectionIn RO
  ; An older version in this folder goes first, through its own uninstaller (which leaves
  ; the settings alone); _? keeps it from copying itself away, so the wait is real.
  ${If} ${FileExists} "$INSTDIR\${UNINSTALL_EXE}"
    ExecWait '"$INSTDIR\${UNINSTALL_EXE}" /S _?=$INSTDIR'
    Delete "$INSTDIR\${UNINSTALL_EXE}"
  ${EndIf}

  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\${UNINSTALL_EXE}"

  CreateShortcut "${SHORTCUT}" "$INSTDIR\${APP_EXE}" "" "$INSTDIR\${APP_EXE}" 0

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Zephra42"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${APP_EXE}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALL_EXE}"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALL_EXE}" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function un.onInit
  SetRegView 64
  ; Installed for every user when the machine-wide entry names this folder.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; Only the files this version installed: the folder may hold others' files too.
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\${UNINSTALL_EXE}"
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
