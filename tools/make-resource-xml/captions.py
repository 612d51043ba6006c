"""The caption table: (group comment, [(key, English, French or None)]).

French None means the element has no "fr" attribute. Instrument captions are derived
from the catalogue in make_resource_xml.py.
"""

GENERAL = ("General", [
    ("CANCEL", "Cancel", "Annuler"),
    ("NO", "No", "Non"),
    ("YES", "Yes", "Oui"),
])

SETTINGS = ("Settings", [
    ("CHANGE_LANGAGE_WARNING", "This settings will be applied when restarting the application.",
     "Vos changements seront appliqués au prochain démarrage de l'application."),
])

BOOKMARKS = ("Bookmarks", [
    ("BOOKMARK_TAB_DEFAULT_TEXT", "Bookmarks", "Signets"),
    ("SAVE_CURRENT_LIST_AS", "Save Current List As...", "Enregistrer la liste sous..."),
    ("NEW_BOOKMARK_LIST_POPUP", "New Bookmark List", "Nouvelle liste de signets"),
    ("ENTER_LIST_NAME", "Enter list name.", "Entrez le nom de la liste."),
    ("BOOKMARK_LIST_DEFAULT_NAME", "my bookmark list", "ma liste de signets"),
    ("IMPORT_LIST_FROM_HD_POPUP_TITLE", "Select a directory", "Choisissez un dossier"),
    ("EXPORT_CURRENT_LIST_POPUP_TITLE", "Export the current bookmark list", "Exporter la liste de signets actuelle"),
    ("NEW_BOOKMARK_POPUP_TITLE", "New Bookmark", "Nouveau signet"),
    ("NEW_BOOKMARK_POPUP_SUB_TITLE", "Enter bookmark name.", "Entrez le nom du signet."),
    ("EMPTY_BOOKMARK_ITEM", "(Empty)", "(Vide)"),
    ("MENU_PIECE_BOOKMARK_SECTION", "Piece Bookmarks", "Signets de l'œuvre"),
    ("MENU_CREATE_NEW_BOOKMARK_LIST", "Create New Bookmark List", "Créer une liste de signets"),
    ("MENU_LOAD_BOOKMARK_LIST", "Load Bookmark List", "Charger une liste de signets"),
    ("MENU_IMPORT_BOOKMARK_LIST", "Import Bookmark List...", "Importer une liste de signets..."),
    ("MENU_EXPORT_CURRENT_BOOKMARK_LIST", "Export Current Bookmark List...", "Exporter la liste de signets actuelle..."),
    ("MENU_SAVE_CURRENT_BOOKMARK_LIST_AS", "Save Current Bookmark List as...", "Enregistrer la liste de signets sous..."),
    ("MENU_DELETE_CURRENT_BOOKMARK_LIST", "Delete Current Bookmark List", "Supprimer la liste de signets actuelle"),
    ("MENU_CREATE_BOOKMARK", "Create Bookmark", "Créer un signet"),
    ("MENU_DELETE_CURRENT_BOOKMARK", "Delete Current Bookmark", "Supprimer le signet actuel"),
    ("MENU_OVERWRITE_CURRENT_BOOKMARK", "Overwrite Current Bookmark", "Remplacer le signet actuel"),
    ("MENU_SAVE_CURRENT_BOOKMARK_TO_BOOKMARK_LIST", "Save Current Bookmark to Bookmark List",
     "Ajouter le signet actuel à une liste"),
    ("POPUP_DELETE_LIST_WARNING", "Delete List", "Supprimer la liste"),
    ("POPUP_DELETE_LIST_WARNING_SECONDARY", "This action cannot be undone.", "Cette action est irréversible."),
    ("POPUP_DELETE_BOOKMARK_WARNING", "Delete Bookmark", "Supprimer le signet"),
    ("POPUP_DELETE_BOOKMARK_WARNING_SECONDARY", "This action cannot be undone.", "Cette action est irréversible."),
    ("POPUP_DELETE_CURRENT_BOOKMARK_WARNING", "Delete current bookmark?", "Supprimer le signet actuel ?"),
    ("POPUP_DELETE_CURRENT_BOOKMARK_WARNING_SECONDARY", "This action cannot be undone.", "Cette action est irréversible."),
    ("POPUP_DELETE_BOOKMARK_FROM_PIECE_1", "You are going to delete", "Vous allez supprimer"),
    ("POPUP_DELETE_BOOKMARK_FROM_PIECE_2", "from the current piece.", "de l'œuvre actuelle."),
    ("POPUP_DELETE_BOOKMARK_FROM_PIECE_SECONDARY", "Do you also want to delete this bookmark from your lists?", None),
    ("POPUP_NEW_BOOKMARK_LIST", "New Bookmark List", "Nouvelle liste de signets"),
    ("POPUP_NEW_BOOKMARK_LIST_SECONDARY", "Enter list name.", "Entrez le nom de la liste."),
    ("POPUP_NEW_BOOKMARK_LIST_DEFAULT_NAME", "my bookmark list", "ma liste de signets"),
])

PIECES = ("Piece menus", [
    ("BUTTON_COMPOSER_MUSIC_FILE", "Composer / Music Files", "Compositeur / Fichiers musicaux "),
    ("MENU_IMPORT_STEREO_AUDIO_FILE", "Import Stereo Audio File", "Importer un fichier audio stéréo"),
    ("MENU_USER_LIBRARY", "User Library", "Bibliothèque personnelle"),
    ("POPUP_IMPORT_STEREO_SELECT_FILE", "Select an audio file to import", "Choisissez un fichier audio à importer"),
    ("POPUP_IMPORT_STEREO_FILES_DEFINE_NAME", "Composer/Artist Name", "Nom du compositeur ou de l'artiste"),
    ("POPUP_IMPORT_STEREO_FILES_DEFINE_NAME_SECONDARY", "Enter composer/artist name or select from the list.",
     "Entrez le nom du compositeur ou de l'artiste, ou choisissez-le dans la liste."),
    ("POPUP_IMPORT_STEREO_FILES_DEFINE_NAME_TEXT_FIELD_DEFAULT", "New Composer", "Nouveau compositeur"),
    ("POPUP_STEREO_FILE_IMPORT_SUCCESS", "Your audio has been successfully imported", "Votre fichier audio a bien été importé"),
    ("POPUP_STEREO_FILE_IMPORT_SUCCESS_SHOW_IN_FINDER", "Show in Finder", "Afficher dans le Finder"),
    ("POPUP_WARNING_DELETE_STEREO_FILE", "Delete the file", "Supprimer le fichier"),
    ("POPUP_WARNING_DELETE_STEREO_FILE_SECONDARY", "This action cannot be undone.", "Cette action est irréversible."),
])

DRAWER = ("Documents and information drawer", [
    ("DRAG_AND_DROP_FILES_HERE", "Drag and drop files here", "Glissez-déposez vos fichiers ici"),
    ("EMPTY_TEXT_BOX_DEFAULT_TEXT", "(type text here)", "(saisissez votre texte ici)"),
    ("GENERAL_INFORMATION", "General Information", "Informations générales"),
    ("PICTURE_IMPORT_POPUP_TEXT", "Select a PNG file to import", "Choisissez un fichier PNG à importer"),
    ("EMBEDDED_DOCUMENTS", "Embedded Documents", "Documents joints"),
    ("BOOKMARK_DESCRIPTION", "Bookmark Description", "Description du signet"),
    ("DOCUMENT_REFUSED_NOT_PLAIN_FILE",
     "This is not a plain file of the piece (a link, a folder, a pipe or a device): it is refused.",
     "Ce n'est pas un fichier ordinaire de l'œuvre (lien, dossier, tube ou périphérique) : il est refusé."),
    ("DOCUMENT_REFUSED_PROGRAM", "This file is marked as a program: it is refused.",
     "Ce fichier est marqué comme programme : il est refusé."),
    ("DOCUMENT_REFUSED_NAME",
     "The name of this file holds control or text-direction characters, which can disguise its type: it is refused.",
     "Le nom de ce fichier contient des caractères de contrôle ou de sens d'écriture, qui peuvent masquer son type : il est refusé."),
    ("DOCUMENT_REFUSED_TYPE",
     "Documents of a piece are PDF, pictures (PNG, JPEG, GIF, WebP), text and Markdown, audio (WAV, AIFF, FLAC, Ogg, MP3, M4A), "
     "MP4 video, MusicXML, and office documents (ODT, ODS, DOCX, XLSX, DOC, RTF): this type of file is refused.",
     "Les documents d'une œuvre sont des PDF, des images (PNG, JPEG, GIF, WebP), du texte et du Markdown, de l'audio "
     "(WAV, AIFF, FLAC, Ogg, MP3, M4A), de la vidéo MP4, du MusicXML et des documents bureautiques (ODT, ODS, DOCX, XLSX, "
     "DOC, RTF) : ce type de fichier est refusé."),
    ("DOCUMENT_REFUSED_CONTENT", "The content of this file does not match its type: it is refused.",
     "Le contenu de ce fichier ne correspond pas à son type : il est refusé."),
    ("DOCUMENT_REFUSED_UNREADABLE", "This file cannot be read, or is too large to be checked: it is refused.",
     "Ce fichier ne peut pas être lu, ou il est trop grand pour être vérifié : il est refusé."),
])

PLAYER = ("Player", [
    ("FROM_MESS", "from mes.", "de mes."),
    ("TO_MESS", "to mes.", "à mes."),
    ("VOLUME", "Volume", "Volume"),
    ("SPEED", "Speed", "Vitesse"),
    ("SCORE", "Score", "Partition"),
    ("ORCHESTRA", "Orchestra", "Orchestre"),
    ("STATUS_SOLO", "Solo:", "Solo :"),
    ("STATUS_MUTED", "Muted:", "Muets :"),
    ("OUTPUT_DOES_NOT_PLAY",
     "The sound output %s does not play: nothing can be heard. Choose another output in the system's sound settings, then start the player again.",
     "La sortie son %s ne joue pas : rien ne peut être entendu. Choisissez une autre sortie dans les réglages son du système, puis relancez le lecteur."),
])

VIEWS = ("Orchestra views", [
    ("STAGE_VIEW", "Stage View", "Vue de la scène"),
    ("MIXER_VIEW", "Mixer View", "Vue de la console"),
    ("MIXER_ONLY_PIECE_INSTRUMENTS", "Only this piece's instruments", "Seulement les instruments de l'œuvre"),
])

VERSION = ("Version check", [
    ("MORE_RECENT_VERSION_AVAILABLE", "A more recent version of Quintara is available.",
     "Une version plus récente de Quintara est disponible."),
    ("LAST_VERSION", "Last version", "Dernière version"),
    ("DOWNLOAD", "Download", "Télécharger"),
    ("LATER", "Later", "Plus tard"),
])

MAIN_MENU = ("Application menu", [
    ("MAIN_MENU_LANGUAGE", "Language", "Langue"),
    ("MAIN_MENU_USER_MANUAL", "User Manual", "Manuel d'utilisation"),
    ("MAIN_MENU_CONTACT_SUPPORT", "Contact Support", "Contacter l'assistance"),
    ("MAIN_MENU_FILE_SELECTION_MENU", "File Selection Menu", "Menu de sélection des fichiers"),
    ("MAIN_MENU_PLAYER_WINDOW", "Player Window", "Fenêtre du lecteur"),
    ("MAIN_MENU_INFORMATION_DRAWER", "Information Drawer", "Tiroir d'informations"),
    ("MAIN_MENU_ORCHESTRA_WINDOW_STAGE", "Orchestra Window: Stage", "Fenêtre de l'orchestre : scène"),
    ("MAIN_MENU_ORCHESTRA_WINDOW_MIXER", "Orchestra Window: Mixer", "Fenêtre de l'orchestre : console"),
    ("MAIN_MENU_BOOKMARKS", "Bookmarks", "Signets"),
    ("MAIN_MENU_KEYBOARD_SHORTCUTS", "Keyboard Shortcuts", "Raccourcis clavier"),
    ("TUTORIALS", "Tutorials", "Tutoriels"),
])

KEYS = ("Keys", [
    ("KEYS_GROUP_PLAYING", "Playing", "Lecture"),
    ("KEYS_GROUP_MOVING", "Moving in the piece", "Se déplacer dans l'œuvre"),
    ("KEYS_GROUP_LOOP", "Loop", "Boucle"),
    ("KEYS_GROUP_BOOKMARKS", "Bookmarks", "Signets"),
    ("KEYS_GROUP_SECTIONS", "Sections", "Pupitres"),
    ("KEYS_GROUP_WINDOWS", "Windows", "Fenêtres"),
    ("KEY_PLAY_PAUSE", "Play or pause", "Lecture ou pause"),
    ("KEY_VOLUME_UP", "Volume up (3 dB)", "Monter le volume (3 dB)"),
    ("KEY_VOLUME_DOWN", "Volume down (3 dB)", "Baisser le volume (3 dB)"),
    ("KEY_SPEED_UP", "Faster (5 %)", "Plus rapide (5 %)"),
    ("KEY_SPEED_DOWN", "Slower (5 %)", "Plus lent (5 %)"),
    ("KEY_NEXT_BAR", "Next bar", "Mesure suivante"),
    ("KEY_PREVIOUS_BAR", "Previous bar", "Mesure précédente"),
    ("KEY_FAST_FORWARD", "Fast forward (each press doubles the speed)", "Avance rapide (chaque appui double la vitesse)"),
    ("KEY_REWIND", "Rewind (each press doubles the speed)", "Retour rapide (chaque appui double la vitesse)"),
    ("KEY_LOOP", "Loop on or off", "Activer ou couper la boucle"),
    ("KEY_RANGE_LATER", "Move the loop one bar later", "Décaler la boucle d'une mesure vers la fin"),
    ("KEY_RANGE_EARLIER", "Move the loop one bar earlier", "Décaler la boucle d'une mesure vers le début"),
    ("KEY_FROM_LATER", "Loop start one bar later", "Début de la boucle une mesure plus loin"),
    ("KEY_FROM_EARLIER", "Loop start one bar earlier", "Début de la boucle une mesure plus tôt"),
    ("KEY_TO_LATER", "Loop end one bar later", "Fin de la boucle une mesure plus loin"),
    ("KEY_TO_EARLIER", "Loop end one bar earlier", "Fin de la boucle une mesure plus tôt"),
    ("KEY_NEXT_BOOKMARK", "Next bookmark", "Signet suivant"),
    ("KEY_PREVIOUS_BOOKMARK", "Previous bookmark", "Signet précédent"),
    ("KEY_BOOKMARK_MENU", "Open the bookmark menu", "Ouvrir le menu des signets"),
    ("KEY_SOLO_SECTION", "Solo on or off: %s", "Solo ou fin du solo : %s"),
    ("KEY_CLEAR_SOLOS", "End every solo", "Finir tous les solos"),
    ("KEY_MUTE_SECTION", "Mute or unmute: %s", "Couper ou rétablir : %s"),
    ("KEY_CLEAR_MUTES", "Unmute everything", "Tout rétablir"),
    ("KEY_LIBRARY_MENU", "Open the library", "Ouvrir la bibliothèque"),
    ("KEY_DRAWER", "Open or close the information drawer", "Ouvrir ou fermer le tiroir d'informations"),
    ("KEY_SCORE", "Open the score", "Ouvrir la partition"),
    ("KEY_ORCHESTRA", "Show or hide the orchestra window", "Afficher ou masquer la fenêtre de l'orchestre"),
    ("KEY_SWITCH_STAGE_VIEW", "Stage or mixer (in the orchestra window)", "Scène ou console (dans la fenêtre de l'orchestre)"),
    ("KEY_STORE", "Show or hide the store", "Afficher ou masquer la boutique"),
    ("KEY_LIST", "List of keys", "Liste des raccourcis clavier"),
    ("KEY_QUIT", "Quit", "Quitter"),
    ("KEY_EXPORT_MIX", "Export Practice Mix...", "Exporter le mix de travail..."),
    ("EXPORT_CHOOSER_TITLE", "Export the practice mix", "Exporter le mix de travail"),
    ("EXPORT_TITLE", "Exporting the practice mix", "Export du mix de travail"),
    ("EXPORT_WRONG_EXTENSION", "A practice mix is saved as %s: choose a file name that ends with one of them.",
     "Un mix de travail s'enregistre en %s : choisissez un nom de fichier qui se termine par l'une d'elles."),
    ("EXPORT_FAILED", "The practice mix could not be written to %s. Is the disk full?",
     "Le mix de travail n'a pas pu être écrit dans %s. Le disque est-il plein ?"),
    ("EXPORT_CANNOT_START", "The practice mix cannot be exported to %s:", "Le mix de travail ne peut pas être exporté dans %s :"),
    ("KEY_NAME_SPACE", "Space", "Espace"),
    ("KEY_NAME_TAB", "Tab", "Tab"),
    ("KEY_NAME_BACKSPACE", "Backspace", "Retour arrière"),
    ("KEY_NAME_PLAY", "Play key", "Touche lecture"),
    ("KEY_NAME_KEYPAD", "Keypad %s", "%s (pavé num.)"),
    ("KEY_NAME_CTRL", "Ctrl", "Ctrl"),
    ("KEY_NAME_ALT", "Alt", "Alt"),
    ("KEY_NAME_SHIFT", "Shift", "Maj"),
])

INSTALLER = ("Package installer", [
    ("FILE_ALREADY_EXISTS_WARNING", "This file is already in your library. Replacing it will delete its bookmarks.",
     "Ce fichier est déjà dans votre bibliothèque. Le remplacer supprimera ses signets."),
    ("FILE_ALREADY_EXISTS_WARNING_SUB", "Would you like to replace it?", "Voulez-vous le remplacer ?"),
])

STORE = ("Store", [
    ("HEADER_COMPOSER", "COMPOSER", "COMPOSITEUR"),
    ("HEADER_PIECE", "PIECE", "ŒUVRE"),
    ("HEADER_INSTRUMENTATION_EXCERPT", "INSTRUMENTATION OF EXCERPT", "INSTRUMENTATION DE L'EXTRAIT"),
    ("HEADER_PERIOD", "PERIOD", "PÉRIODE"),
    ("HEADER_YEAR", "YEAR", "ANNÉE"),
    ("HEADER_MUSICAL_FORM", "MUSICAL FORM", "FORME MUSICALE"),
    ("HEADER_SIZE", "SIZE", "TAILLE"),
    ("HEADER_AUDIO_CHANNEL", "AUDIO CHANNELS", "CANAUX AUDIO"),
    ("HEADER_SCORE_INFO", "SCORE INFO", "PARTITION"),
    ("HEADER_DURATION", "DURATION", "DURÉE"),
    ("HEADER_RELEASED_ON", "RELEASED ON", "PARUTION"),
    ("SIGN_UP", "Create Account", "Créer un compte"),
    ("PASSWORD", "Password", "Mot de passe"),
    ("LOG_IN", "Login", "Connexion"),
    ("CONNECTION_TO_SERVER", "Connecting to server...", "Connexion au serveur..."),
    ("DOWNLOAD_CONNECTED", "Logged-In", "Connecté"),
    ("DOWNLOAD_NEW_FILES_AVAILABLE", "New Files are Available", "De nouveaux fichiers sont disponibles"),
    ("DOWNLOAD_POPUP_NOT_LOGGED_IN_H", "You need to be logged-in to download from Quintara.",
     "Vous devez être connecté pour télécharger depuis Quintara."),
    ("DOWNLOAD_POPUP_NOT_LOGGED_IN_B", "Please click on the Login button above.",
     "Veuillez cliquer sur le bouton Connexion ci-dessus."),
    ("DOWNLOAD_NEW_BOX", "New !", "Nouveau !"),
    ("DOWNLOAD_WAITING_BOX", "Waiting", "En attente"),
    ("DOWNLOAD_WRONG_LOGIN_DATA", "Your login datas are incorrect.", "Vos identifiants sont incorrects."),
    ("DOWNLOAD_NO_CONNECTION", "Quintara could not connect to the server.", "Quintara n'a pas pu se connecter au serveur."),
    ("DOWNLOAD_POPUP_SIGNUP_H", "Create Free Account", "Créer un compte gratuit"),
    ("DOWNLOAD_POPUP_SIGNUP_VERIFY_PASSWORD", "Verify Password", "Confirmer le mot de passe"),
    ("DOWNLOAD_POPUP_SIGNUP_ACCEPT_TERMS", "I accept Terms and Conditions.", "J'accepte les conditions générales."),
    ("DOWNLOAD_POPUP_SIGNUP_GIVEN_NAME", "Given name", "Prénom"),
    ("DOWNLOAD_POPUP_SIGNUP_FAMILY_NAME", "Family name", "Nom"),
    ("QUINTARA_LIBRARY_SIZE", "Quintara Library : ", "Bibliothéque Quintara : "),
    ("USER_LIBRARY_SIZE", "hard drive space used : ", "espace disque dur utilisé : "),
])

SECTIONS_AND_GROUPS = ("Sections and groups", [
    ("SECTION_WOODWINDS", "WOODWINDS", "BOIS"),
    ("SECTION_BRASSES", "BRASSES", "CUIVRES"),
    ("SECTION_STRINGS", "STRINGS", "CORDES"),
    ("SECTION_SOLO_STRINGS", "SOLO STRINGS", "CORDES SOLISTES"),
    ("SECTION_SAXES", "SAXES", "SAXOPHONES"),
    ("SECTION_PERCUSSION", "PERCUSSION", "PERCUSSION"),
    ("SECTION_HARPS", "HARPS", "HARPES"),
    ("SECTION_REDUCTIONS", "REDUCTIONS", "RÉDUCTIONS"),
    ("SECTION_AMBIENCE", "AMBIENCE", "AMBIANCE"),
    ("SECTION_KEYBOARDS", "KEYBOARDS", "CLAVIERS"),
    ("GROUP_FLUTES", "FLUTES", "FLÛTES"),
    ("GROUP_OBOES", "OBOES", "HAUTBOIS"),
    ("GROUP_CLARINETS", "CLARINETS", "CLARINETTES"),
    ("GROUP_BASSONS", "BASSOONS", "BASSONS"),
    ("GROUP_TUBAS", "TUBAS", "TUBAS"),
    ("GROUP_HORNS", "HORNS", "CORS"),
    ("GROUP_TRUMPETS", "TRUMPETS", "TROMPETTES"),
    ("GROUP_TROMBONES", "TROMBONES", "TROMBONES"),
    ("GROUP_VIOLINS_I", "VIOLINS I", "VIOLONS I"),
    ("GROUP_VIOLINS_II", "VIOLINS II", "VIOLONS II"),
    ("GROUP_VIOLAS", "VIOLAS", "ALTOS"),
    ("GROUP_CELLI", "CELLI", "VIOLONCELLES"),
    ("GROUP_DOOUBLEBASSES", "DOUBLEBASSES", "CONTREBASSES"),
    ("GROUP_SOLO_VIOLIN_I", "SOLO VIOLINS I", "VIOLONS I SOLISTES"),
    ("GROUP_SOLO_VIOLIN_II", "SOLO VIOLINS II", "VIOLONS II SOLISTES"),
    ("GROUP_SOLO_VIOLAS", "SOLO VIOLAS", "ALTOS SOLISTES"),
    ("GROUP_SOLO_CELLI", "SOLO CELLI", "VCELLES SOLISTES"),
    ("GROUP_SOLO_DBASSES", "SOLO DBASSES", "CBASSES SOLISTES"),
])

PRACTICE = ("Practice tools", [
    ("KEY_COUNT_IN", "Count-in on or off", "Décompte avant le départ : activer ou couper"),
    ("KEY_SPOTLIGHT_SECTION", "Spotlight on or off: %s", "Projecteur sur ce pupitre ou fin : %s"),
    ("MENU_COUNT_IN", "Count-in", "Décompte"),
    ("MENU_PRACTICE", "Practice Tools...", "Outils de travail..."),
    ("PRACTICE_TITLE", "Practice tools", "Outils de travail"),
    ("PRACTICE_COUNT_IN_BEATS", "Count-in beats for this piece", "Temps du décompte pour cette œuvre"),
    ("PRACTICE_SPEED_RAMP", "Raise the speed after each pass of the loop", "Accélérer après chaque passage de la boucle"),
    ("PRACTICE_SPEED_FROM", "from", "de"),
    ("PRACTICE_SPEED_TO", "to", "à"),
    ("PRACTICE_SPEED_STEP", "step", "pas"),
    ("PRACTICE_FADE", "Fade a part out, pass by pass", "Effacer une partie, passage après passage"),
    ("PRACTICE_FADE_NODE", "part", "partie"),
    ("PRACTICE_FADE_STEP", "step (dB)", "pas (dB)"),
    ("PRACTICE_SPOTLIGHT_DEPTH", "Spotlight: the others lowered by (dB)", "Projecteur : les autres baissés de (dB)"),
    ("STRIP_COUNT_IN", "Count-in %s", "Décompte %s"),
    ("STRIP_PASS", "pass %s", "passage %s"),
    ("STRIP_SPOTLIGHT", "Spotlight: %s", "Projecteur : %s"),
    ("KEY_SEAT", "Listen from a seat on or off", "Écoute depuis un fauteuil : activer ou couper"),
    ("MENU_SEAT", "Listen from a Seat", "Écoute depuis un fauteuil"),
])

AUDIO = ("Sound output", [
    ("PREFERENCES_AUDIO", "Sound Output...", "Sortie son..."),
    ("AUDIO_TITLE", "Sound output", "Sortie son"),
    ("AUDIO_SAVED_OUTPUT_MISSING", "The sound output %s is not there: the default output plays.",
     "La sortie son %s est absente : la sortie par défaut joue."),
])

GROUPS = [GENERAL, SETTINGS, BOOKMARKS, PIECES, DRAWER, PLAYER, VIEWS, VERSION, MAIN_MENU, KEYS, INSTALLER, STORE,
          SECTIONS_AND_GROUPS, PRACTICE, AUDIO]

# English instrument forms and their French forms; "{n}" is the desk number, "{x}" its letter.
FRENCH_FORMS = [
    ("Piccolo {n}", "Piccolo {n}"), ("Flute {n}", "Flûte {n}"), ("Alto Flute", "Flûte alto"),
    ("Oboe {n}", "Hautbois {n}"), ("English Horn {n}", "Cor anglais {n}"), ("Eb Clarinet", "Clarinette en Mib"),
    ("Clarinet {n}", "Clarinette {n}"), ("Bass Clarinet {n}", "Clarinette basse {n}"), ("Bassoon {n}", "Basson {n}"),
    ("Contrabassoon {n}", "Contrebasson {n}"), ("Wagner Tuba {n}", "Tuba Wagner {n}"), ("Tuba {n}", "Tuba {n}"),
    ("Horn {n}", "Cor {n}"), ("Piccolo Trumpet", "Trompette piccolo"), ("Trumpet {n}", "Trompette {n}"),
    ("Trombone {n}", "Trombone {n}"), ("Bass Trombone {n}", "Trombone basse {n}"),
    ("Sopr. Sax 1 (+Sopranino)", "Sax sopr. 1 (+sopranino)"), ("Soprano Sax 2", "Sax Soprano 2"),
    ("Alto Sax {n}", "Sax alto {n}"), ("Tenor Sax {n}", "Sax tenor {n}"), ("Baritone Sax 1", "Sax bariton 1"),
    ("Bar. Sax 2 (+Bass)", "Sax bar. 2 (+basse)"), ("Timpani {n}", "Timbale {n}"), ("Harp {n}", "Harpe {n}"),
    ("Percussion {n}", "Percussion {n}"), ("Keyboard {n}", "Clavier {n}"), ("Reduction {n}", "Réduction {n}"),
    ("Violins I Tutti (a)", "Violons I tutti (a)"), ("Violins II Tutti (a)", "Violons II tutti (a)"),
    ("Violins I {x}", "Violons I ({x})"), ("Violins II {x}", "Violons II ({x})"),
    ("Viola Tutti (a)", "Altos tutti (a)"), ("Viola {x}", "Altos ({x})"),
    ("Celli Tutti (a)", "Violoncelles tutti (a)"), ("Celli {x}", "Violoncelles ({x})"),
    ("Doublebasses Tutti (a)", "Contrebasses tutti (a)"), ("Doublebasses {x}", "Contrebasses ({x})"),
    ("Violin I solo {n}", "Violon I solo {n}"), ("Violin II solo {n}", "Violon II solo {n}"),
    ("Viola Solo {n}", "Alto solo {n}"), ("Cello Solo {n}", "Violoncelle solo {n}"),
    ("Doublebass Solo {n}", "Contrebasse solo {n}"), ("Ambience", "Ambiance"),
]


def french_instrument_name(english):
    import re
    for en_form, fr_form in FRENCH_FORMS:
        pattern = "^" + re.escape(en_form).replace(r"\{n\}", r"(?P<n>\d+)").replace(r"\{x\}", r"(?P<x>[b-e])") + "$"
        m = re.match(pattern, english)
        if m:
            return fr_form.format(**m.groupdict())
    raise ValueError("no French form for " + english)
