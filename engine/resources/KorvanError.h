// The console's fixed texts for disc and internal-storage faults, in every language and region.
#pragma once

enum WIIERRORMESSAGES
{
    WIIERROR_INSERT_DISC = 0,     // no disc, or the wrong disc
    WIIERROR_DISC_UNREADABLE = 1, // the drive asks for a retry
    WIIERROR_FATAL = 2,           // a fatal drive error or a failed request
    WIIERROR_NAND_CORRUPT = 3,    // the internal storage reports its data corrupt
    WIIERROR_NAND_UNKNOWN = 4,    // the internal storage reports an unknown error
    WIIERROR_COUNT
};

// The text of a message (ISO 8859-1, "\n" where the line breaks) in the console's language number (1 English,
// 2 German, 3 French, 4 Spanish, 5 Italian, 6 Dutch; any other gives English of region 0) for the disc's
// region (APP::m_wiiSkuRegion). Constant text; any thread may call it. An id outside the table gives "".
const char* GetLocalizedErrorMessage(WIIERRORMESSAGES id, int language);
// The same for an explicit region (0 for discs with the "SKU_NOA" marker).
const char* GetLocalizedErrorMessage(WIIERRORMESSAGES id, int language, int region);

// The console's language number for the system messages (RESOURCES::GetDefaultLanguageNumber, or the
// console setting itself before the resource root exists).
int GetSystemMessageLanguage();
