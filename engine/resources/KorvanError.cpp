// The system message tables and their choice by language and region. The texts are ISO 8859-1.
#include "resources/KorvanError.h"

#include "app/App.h"
#include "foundation/Log.h"
#include "resources/Resources.h"
#include "sc/SC.h"

namespace
{
// Finds the text of a system message from a message id, a language number and a region. Each table
// holds one language's messages in WIIERRORMESSAGES order, so an id is the index in whichever
// table MessageTable picks. GetLocalizedErrorMessage checks the id first and then indexes; its
// two-argument form fills in the region from APP::m_wiiSkuRegion. GetSystemMessageLanguage
// supplies a language number on its own. The strings are constants with static lifetime, so
// callers may keep the pointers and must not free them.
const char* const US_MESSAGES_DEFAULTS[WIIERROR_COUNT] = {
    "Please insert the\nCine Qua? Moonvale disc.",
    "The disc could not be read.\nRefer to the Wii Operations Manual\nfor details.",
    "An error has occurred.\nPress the Eject Button, remove the disc,\nand turn off the power to the "
    "console.\nPlease read the Wii Operations Manual\nfor further instructions.",
    "The Wii system memory has been damaged.\nRefer to the Wii Operations Manual for details.",
    "An error occurred while accessing\nWii system memory. Refer to the Wii\nOperations Manual for details.",
};

// English for a region other than 0. Entries match the table above one for one: index 1 is the
// unreadable disc in both. A comma missing between two entries would join their literals into one
// message, move the later ones down and leave the last pointer null without a compile error.
const char* const US_EU_MESSAGES_DEFAULTS[WIIERROR_COUNT] = {
    "Please insert the\nCine Qua? Moonvale Disc.",
    "The Disc could not be read.\nPlease refer to the Wii Operations manual\nfor details.",
    "An error has occurred.\nPress the EJECT Button, remove the Disc,\nand turn off the power to the "
    "console.\nPlease refer to the Wii Operations Manual\nfor details.",
    "The Wii System Memory has been damaged.\nPlease refer to the Wii Operations Manual for details.",
    "An error occurred during the process of\nreading from or writing to the Wii System Memory.\nPlease "
    "refer to the Wii Operations Manual for details.",
};

// French for region 0. Some literals are broken right after an escape because \x takes every hex
// digit that follows: in "r\xE9" "f\xE9rer" the f would otherwise join the escape and make a value
// too large for a char. Keep these breaks when editing the text.
const char* const FR_MESSAGES_DEFAULTS[WIIERROR_COUNT] = {
    "Veuillez ins\xE9rer le disque\nCine Qua? Moonvale.",
    "Impossible de lire le disque.\nVeuillez vous r\xE9"
    "f\xE9rer\nau Mode d'emploi de la Wii\npour plus de d\xE9tails.",
    "Une erreur est survenue.\nAppuyez sur le bouton EJECT,\nretirez le disque et \xE9teignez la "
    "console.\nVeuillez vous r\xE9"
    "f\xE9rer au Mode d'emploi de la Wii\npour plus de d\xE9tails.",
    "La m\xE9moire de la console Wii a \xE9t\xE9 endommag\xE9"
    "e.\nVeuillez vous r\xE9"
    "f\xE9rer au Mode d'emploi\nde la Wii pour plus de d\xE9tails.",
    "Une erreur est survenue pendant le processus\nde lecture ou d'\xE9"
    "criture dans la m\xE9moire\nde la console Wii. Veuillez vous\nr\xE9"
    "f\xE9rer au Mode d'emploi de la Wii\npour plus de d\xE9tails.",
};

const char* const FR_EU_MESSAGES_DEFAULTS[WIIERROR_COUNT] = {
    "Veuillez ins\xE9rer le disque\nCine Qua? Moonvale.",
    "Impossible de lire le disque.\nVeuillez vous r\xE9"
    "f\xE9rer\nau mode d'emploi Wii\npour plus de d\xE9tails.",
    "Une erreur est survenue.\nAppuyez sur le bouton EJECT,\nretirez le disque et \xE9teignez la "
    "console.\nVeuillez vous r\xE9"
    "f\xE9rer au mode d'emploi Wii\npour plus de d\xE9tails.",
    "La m\xE9moire de la console Wii est endommag\xE9"
    "e.\nVeuillez vous r\xE9"
    "f\xE9rer au mode d'emploi\nWii pour plus de d\xE9tails.",
    "Une erreur est survenue avec la m\xE9moire de\nla console Wii pendant le processus de lecture\nou d'\xE9"
    "criture. Veuillez vous r\xE9"
    "f\xE9rer au\nmode d'emploi Wii pour plus de d\xE9tails.",
};

// Spanish for region 0. The break in "da\xF1" "ada" is needed because a is a hex digit, while
// "m\xE1s" needs none because s is not.
const char* const SP_MESSAGES_DEFAULTS[WIIERROR_COUNT] = {
    "Por favor, inserta el disco\nCine Qua? Umbralinda.",
    "No se puede leer el disco.\n Consulta el manual de operaciones de la\n consola Wii para obtener m\xE1s "
    "informaci\xF3n.",
    "Ocurri\xF3 un error.\nOprime el Bot\xF3n EJECT,\nsaca el disco y apaga la consola.\nConsulta el manual "
    "de operaciones de la consola Wii\npara obtener m\xE1s informaci\xF3n.",
    "La memoria de la consola Wii est\xE1 da\xF1"
    "ada.\nConsulta el manual de operaciones de la\nconsola Wii para obtener m\xE1s informaci\xF3n.",
    "Se ha producido un error al intentar acceder\na la memoria de la consola Wii.\nConsulta el manual de "
    "operaciones de la\nconsola Wii para obtener m\xE1s informaci\xF3n.",
};

// Spanish for the other regions; it differs from the region 0 table in wording, for example in the
// name of the manual, so a change to one does not carry over to the other.
const char* const SP_EU_MESSAGES_DEFAULTS[WIIERROR_COUNT] = {
    "Inserta el disco de Cine Qua? Umbralinda.",
    "No se puede leer el disco.\n Consulta el manual de instrucciones de la\n consola Wii para obtener "
    "m\xE1s informaci\xF3n.",
    "Se ha producido un error.\nPulsa el Bot\xF3n EJECT,\nextrae el disco y apaga la consola.\nConsulta el "
    "manual de instrucciones de la consola Wii\npara obtener m\xE1s informaci\xF3n.",
    "La memoria de la consola Wii est\xE1 da\xF1"
    "ada.\nConsulta el manual de instrucciones de la\nconsola Wii para obtener m\xE1s informaci\xF3n.",
    "Se ha producido un error durante la lectura\no escritura de la memoria de la consola Wii.\nConsulta el "
    "manual de instrucciones de la\nconsola Wii para obtener m\xE1s informaci\xF3n.",
};

// German for every region, since MessageTable has no second German table. The c after \xFC and the
// d after \xE4 are hex digits, so the literals break there too.
const char* const GE_EU_MESSAGES_DEFAULTS[WIIERROR_COUNT] = {
    "Bitte schiebe die\nCine Qua? Moonvale-Disc ein.",
    "Diese Disc kann nicht gelesen werden.\nBitte lies die Wii-Bedienungsanleitung,\num weitere "
    "Informationen zu erhalten.",
    "Ein Fehler ist aufgetreten.\nDr\xFC"
    "cke den Ausgabeknopf,\nentnimm die Disc und schalte die Wii-Konsole aus.\nBitte lies die "
    "Wii-Bedienungsanleitung,\num weitere Informationen zu erhalten.",
    "Der Speicher der Wii-Konsole ist besch\xE4"
    "digt.\nBitte lies die Wii-Bedienungsanleitung,\num weitere Informationen zu erhalten.",
    "Beim Zugriff auf den Speicher der Wii-Konsole\nist ein Fehler aufgetreten. Bitte lies "
    "die\nWii-Bedienungsanleitung, um weitere Informationen\nzu erhalten.",
};

// Italian for every region. The escape \xE8 is followed by a space in each place, which ends it
// without a break.
const char* const IT_EU_MESSAGES_DEFAULTS[WIIERROR_COUNT] = {
    "Inserisci il disco di\nCine Qua? Moonvale.",
    "Impossibile leggere il disco.\nPer maggiori informazioni,\nconsulta il manuale di\nistruzioni della "
    "console Wii.",
    "Si \xE8 verificato un errore.\nPremi il pulsante EJECT,\nestrai il disco e spegni la console.\nPer "
    "maggiori informazioni,\nconsulta il manuale di istruzioni della console Wii.",
    "La memoria della console Wii \xE8 danneggiata.\nPer maggiori informazioni, consulta il\nmanuale di "
    "istruzioni della console Wii.",
    "Si \xE8 verificato un errore durante la lettura\no la modifica dei dati all'interno della\nmemoria "
    "della console Wii. Per maggiori\ninformazioni, consulta il manuale\ndi istruzioni della console Wii.",
};

const char* const DU_EU_MESSAGES_DEFAULTS[WIIERROR_COUNT] = {
    "Voer de disk van Cine Qua? Moonvale in.",
    "De disc kan niet worden gelezen.\nLees de Wii-handleiding\nvoor meer informatie.",
    "Er is een fout opgetreden.\nDruk op de EJECT-knop,\nverwijder de disk en zet het Wii-systeem uit.\nLees "
    "de Wii-handleiding voor meer informatie.",
    "Het interne geheugen van het Wii-systeem\nis beschadigd. Lees de Wii-handleiding\nvoor meer informatie.",
    "Er is een fout opgetreden tijdens het lezen\nof beschrijven van het interne geheugen van "
    "het\nWii-systeem. Lees de Wii-handleiding voor meer informatie.",
};
// Maps a language number and region to a table and never returns null. Region matters only for
// languages 1, 3 and 4: language 3 gives FR_MESSAGES_DEFAULTS for region 0 and
// FR_EU_MESSAGES_DEFAULTS for region 2.
const char* const* MessageTable(int language, int region)
{
    bool regionZero = region == 0;
    switch (language)
    {
    case 1:
        return regionZero ? US_MESSAGES_DEFAULTS : US_EU_MESSAGES_DEFAULTS;
    case 2:
        return GE_EU_MESSAGES_DEFAULTS;
    case 3:
        return regionZero ? FR_MESSAGES_DEFAULTS : FR_EU_MESSAGES_DEFAULTS;
    case 4:
        return regionZero ? SP_MESSAGES_DEFAULTS : SP_EU_MESSAGES_DEFAULTS;
    case 5:
        return IT_EU_MESSAGES_DEFAULTS;
    case 6:
        return DU_EU_MESSAGES_DEFAULTS;
    // Language 0 and any other number without a case get this table, whatever the region: language
    // 0 with region 2 still gives US_MESSAGES_DEFAULTS.
    default:
        return US_MESSAGES_DEFAULTS;
    }
}
} // namespace

const char* GetLocalizedErrorMessage(WIIERRORMESSAGES id, int language, int region)
{
    // Rejects negative ids and WIIERROR_COUNT itself, both outside the tables. The empty string
    // lets a caller use the result as text without a null test.
    if (id < 0 || id >= WIIERROR_COUNT)
    {
        LOG::e("%s> no system message %d", "GetLocalizedErrorMessage", int(id));
        return "";
    }
    return MessageTable(language, region)[id];
}

const char* GetLocalizedErrorMessage(WIIERRORMESSAGES id, int language)
{
    return GetLocalizedErrorMessage(id, language, APP::m_wiiSkuRegion);
}

int GetSystemMessageLanguage()
{
    // Falls back on the console's own language while g_resources is null, so a message needed
    // before the resources exist still gets a language.
    return g_resources ? g_resources->GetDefaultLanguageNumber() : SCGetLanguage();
}
