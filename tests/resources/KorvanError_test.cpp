// The system messages: every text of every table, and the table each language and region selects.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/App.h"
#include "resources/KorvanError.h"

namespace
{
// The texts as the console's fixed wording gives them, in UTF-8.
const std::map<std::string, std::vector<std::string>> EXPECTED = {
    {"US_MESSAGES_DEFAULTS",
     {
         "Please insert the\nCine Qua? Moonvale disc.",
         "The disc could not be read.\nRefer to the Wii Operations Manual\nfor details.",
         "An error has occurred.\nPress the Eject Button, remove the disc,\nand turn off the power to the "
         "console.\nPlease read the Wii Operations Manual\nfor further instructions.",
         "The Wii system memory has been damaged.\nRefer to the Wii Operations Manual for details.",
         "An error occurred while accessing\nWii system memory. Refer to the Wii\nOperations Manual for "
         "details.",
     }},
    {"US_EU_MESSAGES_DEFAULTS",
     {
         "Please insert the\nCine Qua? Moonvale Disc.",
         "The Disc could not be read.\nPlease refer to the Wii Operations manual\nfor details.",
         "An error has occurred.\nPress the EJECT Button, remove the Disc,\nand turn off the power to the "
         "console.\nPlease refer to the Wii Operations Manual\nfor details.",
         "The Wii System Memory has been damaged.\nPlease refer to the Wii Operations Manual for details.",
         "An error occurred during the process of\nreading from or writing to the Wii System Memory.\nPlease "
         "refer to the Wii Operations Manual for details.",
     }},
    {"FR_MESSAGES_DEFAULTS",
     {
         "Veuillez insérer le disque\nCine Qua? Moonvale.",
         "Impossible de lire le disque.\nVeuillez vous référer\nau Mode d'emploi de la Wii\npour plus de "
         "détails.",
         "Une erreur est survenue.\nAppuyez sur le bouton EJECT,\nretirez le disque et éteignez la "
         "console.\nVeuillez vous référer au Mode d'emploi de la Wii\npour plus de détails.",
         "La mémoire de la console Wii a été endommagée.\nVeuillez vous référer au Mode d'emploi\nde la Wii "
         "pour plus de détails.",
         "Une erreur est survenue pendant le processus\nde lecture ou d'écriture dans la mémoire\nde la "
         "console Wii. Veuillez vous\nréférer au Mode d'emploi de la Wii\npour plus de détails.",
     }},
    {"FR_EU_MESSAGES_DEFAULTS",
     {
         "Veuillez insérer le disque\nCine Qua? Moonvale.",
         "Impossible de lire le disque.\nVeuillez vous référer\nau mode d'emploi Wii\npour plus de détails.",
         "Une erreur est survenue.\nAppuyez sur le bouton EJECT,\nretirez le disque et éteignez la "
         "console.\nVeuillez vous référer au mode d'emploi Wii\npour plus de détails.",
         "La mémoire de la console Wii est endommagée.\nVeuillez vous référer au mode d'emploi\nWii pour "
         "plus de détails.",
         "Une erreur est survenue avec la mémoire de\nla console Wii pendant le processus de lecture\nou "
         "d'écriture. Veuillez vous référer au\nmode d'emploi Wii pour plus de détails.",
     }},
    {"SP_MESSAGES_DEFAULTS",
     {
         "Por favor, inserta el disco\nCine Qua? Umbralinda.",
         "No se puede leer el disco.\n Consulta el manual de operaciones de la\n consola Wii para obtener "
         "más información.",
         "Ocurrió un error.\nOprime el Botón EJECT,\nsaca el disco y apaga la consola.\nConsulta el manual "
         "de operaciones de la consola Wii\npara obtener más información.",
         "La memoria de la consola Wii está dañada.\nConsulta el manual de operaciones de la\nconsola Wii "
         "para obtener más información.",
         "Se ha producido un error al intentar acceder\na la memoria de la consola Wii.\nConsulta el manual "
         "de operaciones de la\nconsola Wii para obtener más información.",
     }},
    {"SP_EU_MESSAGES_DEFAULTS",
     {
         "Inserta el disco de Cine Qua? Umbralinda.",
         "No se puede leer el disco.\n Consulta el manual de instrucciones de la\n consola Wii para obtener "
         "más información.",
         "Se ha producido un error.\nPulsa el Botón EJECT,\nextrae el disco y apaga la consola.\nConsulta el "
         "manual de instrucciones de la consola Wii\npara obtener más información.",
         "La memoria de la consola Wii está dañada.\nConsulta el manual de instrucciones de la\nconsola Wii "
         "para obtener más información.",
         "Se ha producido un error durante la lectura\no escritura de la memoria de la consola "
         "Wii.\nConsulta el manual de instrucciones de la\nconsola Wii para obtener más información.",
     }},
    {"GE_EU_MESSAGES_DEFAULTS",
     {
         "Bitte schiebe die\nCine Qua? Moonvale-Disc ein.",
         "Diese Disc kann nicht gelesen werden.\nBitte lies die Wii-Bedienungsanleitung,\num weitere "
         "Informationen zu erhalten.",
         "Ein Fehler ist aufgetreten.\nDrücke den Ausgabeknopf,\nentnimm die Disc und schalte die "
         "Wii-Konsole aus.\nBitte lies die Wii-Bedienungsanleitung,\num weitere Informationen zu erhalten.",
         "Der Speicher der Wii-Konsole ist beschädigt.\nBitte lies die Wii-Bedienungsanleitung,\num weitere "
         "Informationen zu erhalten.",
         "Beim Zugriff auf den Speicher der Wii-Konsole\nist ein Fehler aufgetreten. Bitte lies "
         "die\nWii-Bedienungsanleitung, um weitere Informationen\nzu erhalten.",
     }},
    {"IT_EU_MESSAGES_DEFAULTS",
     {
         "Inserisci il disco di\nCine Qua? Moonvale.",
         "Impossibile leggere il disco.\nPer maggiori informazioni,\nconsulta il manuale di\nistruzioni "
         "della console Wii.",
         "Si è verificato un errore.\nPremi il pulsante EJECT,\nestrai il disco e spegni la console.\nPer "
         "maggiori informazioni,\nconsulta il manuale di istruzioni della console Wii.",
         "La memoria della console Wii è danneggiata.\nPer maggiori informazioni, consulta il\nmanuale di "
         "istruzioni della console Wii.",
         "Si è verificato un errore durante la lettura\no la modifica dei dati all'interno della\nmemoria "
         "della console Wii. Per maggiori\ninformazioni, consulta il manuale\ndi istruzioni della console "
         "Wii.",
     }},
    {"DU_EU_MESSAGES_DEFAULTS",
     {
         "Voer de disk van Cine Qua? Moonvale in.",
         "De disc kan niet worden gelezen.\nLees de Wii-handleiding\nvoor meer informatie.",
         "Er is een fout opgetreden.\nDruk op de EJECT-knop,\nverwijder de disk en zet het Wii-systeem "
         "uit.\nLees de Wii-handleiding voor meer informatie.",
         "Het interne geheugen van het Wii-systeem\nis beschadigd. Lees de Wii-handleiding\nvoor meer "
         "informatie.",
         "Er is een fout opgetreden tijdens het lezen\nof beschrijven van het interne geheugen van "
         "het\nWii-systeem. Lees de Wii-handleiding voor meer informatie.",
     }},
};

// Turns one returned text into the encoding of the expected tables. An ISO 8859-1 byte has the
// same value as its Unicode code point, so no lookup table is needed and a character grows to two
// bytes at most. The text must be non-null and end in a zero byte; an empty text gives an empty
// string.
std::string Latin1ToUtf8(const char* text)
{
    std::string out;
    for (; *text; ++text)
    {
        // Plain char may be signed. Without this cast 0xE9 could become -23, pass the test below
        // as if it were ASCII, and be copied as a lone byte that is not valid UTF-8.
        unsigned char c = static_cast<unsigned char>(*text);
        // Values below 0x80, line feeds among them, are the same single byte in both encodings.
        if (c < 0x80)
            out += char(c);
        else
        {
            // The top two bits go into the lead byte and the low six into the continuation byte.
            // For 0xE9, the shift gives 3 and the lead 0xC3; the mask gives 0x29 and the second
            // byte 0xA9, which together are the UTF-8 form of é. Input from 0x80 to 0xFF can only
            // give the leads 0xC2 and 0xC3.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Language 1 English, 2 German, 3 French, 4 Spanish, 5 Italian, 6 Dutch; region 0 and the others.
std::string TableFor(int language, int region)
{
    // Only zero against non-zero matters here, so regions 1 and 2 select the same table.
    bool zero = region == 0;
    switch (language)
    {
    case 1:
        return zero ? "US_MESSAGES_DEFAULTS" : "US_EU_MESSAGES_DEFAULTS";
    // German, Italian and Dutch have a single table each, so region 0 gets the EU wording for them
    // too.
    case 2:
        return "GE_EU_MESSAGES_DEFAULTS";
    case 3:
        return zero ? "FR_MESSAGES_DEFAULTS" : "FR_EU_MESSAGES_DEFAULTS";
    case 4:
        return zero ? "SP_MESSAGES_DEFAULTS" : "SP_EU_MESSAGES_DEFAULTS";
    case 5:
        return "IT_EU_MESSAGES_DEFAULTS";
    case 6:
        return "DU_EU_MESSAGES_DEFAULTS";
    // Unknown languages ignore the region. Language 7 in region 1 gives US_MESSAGES_DEFAULTS,
    // while language 1 in region 1 gives US_EU_MESSAGES_DEFAULTS, so this case cannot be merged
    // with English.
    default:
        return "US_MESSAGES_DEFAULTS";
    }
}
} // namespace

// Compares each text through the three-argument call, which takes the region from its caller and
// not from APP. TableFor states the selection rule a second time, so a change to the rule has to
// be made there as well as in the resource code.
TEST(KorvanError, EveryMessageOfEveryLanguageAndRegion)
{
    // 1 to 6 are the languages with a case of their own in TableFor; 0, 7, 9 and 255 lie on both
    // sides of that range and exercise the fallback.
    for (int language : {0, 1, 2, 3, 4, 5, 6, 7, 9, 255})
    {
        // Region 2 is there to show that the choice is zero or not zero, and not an index into a
        // list of tables.
        for (int region : {0, 1, 2})
        {
            // at() throws for a name that has no table, so a misspelt name in TableFor fails the
            // test at once. The reference stays good because EXPECTED is constant and lives as
            // long as the program.
            const std::vector<std::string>& texts = EXPECTED.at(TableFor(language, region));
            // Each expected list holds five texts and texts[id] is not range checked, so a message
            // added to the enum needs a text in each list above as well.
            for (int id = 0; id < WIIERROR_COUNT; ++id)
            {
                // The message id is part of the failure output because many texts differ between
                // tables by a word or a capital only, which makes the failing entry hard to find
                // from the text alone.
                EXPECT_EQ(Latin1ToUtf8(GetLocalizedErrorMessage(WIIERRORMESSAGES(id), language, region)),
                          texts[id])
                    << "language " << language << " region " << region << " id " << id;
            }
        }
    }
}

// Without a region argument the region is read from APP::m_wiiSkuRegion at the time of the call.
// The test changes that value between two calls with the same language and id and expects the
// answer to follow.
TEST(KorvanError, RegionComesFromTheDisc)
{
    // The region is shared by the whole process, so it is put back at the end for the tests that
    // run later. The checks in between are EXPECT and not ASSERT, because a failing ASSERT would
    // return before the restore.
    int saved = APP::m_wiiSkuRegion;
    APP::m_wiiSkuRegion = 0;
    EXPECT_STREQ(GetLocalizedErrorMessage(WIIERROR_INSERT_DISC, 1),
                 "Please insert the\nCine Qua? Moonvale disc.");
    APP::m_wiiSkuRegion = 1;
    // The capital D of "Disc" is the only difference from the region 0 text, so the comparison
    // must stay case sensitive. The French check below also runs in region 1, but both French
    // tables share that first text.
    EXPECT_STREQ(GetLocalizedErrorMessage(WIIERROR_INSERT_DISC, 1),
                 "Please insert the\nCine Qua? Moonvale Disc.");
    // The texts are ISO 8859-1: one byte per accented letter.
    EXPECT_STREQ(GetLocalizedErrorMessage(WIIERROR_INSERT_DISC, 3),
                 "Veuillez ins\xE9rer le disque\nCine Qua? Moonvale.");
    APP::m_wiiSkuRegion = saved;
}

// An id outside the table must give an empty string and not a null pointer; EXPECT_STREQ tells the
// two apart.
TEST(KorvanError, AnIdOutsideTheTableGivesNoText)
{
    // The ids run from 0 to 4, so 5 is the first one past the end.
    EXPECT_STREQ(GetLocalizedErrorMessage(WIIERRORMESSAGES(5), 1, 0), "");
    // The lower bound needs its own check, since a test of the upper limit alone would let a
    // signed -1 through to the entry before the table.
    EXPECT_STREQ(GetLocalizedErrorMessage(WIIERRORMESSAGES(-1), 2, 1), "");
}
