// Key-binding texts of clickable templates ("key=script" lines, the disc's KeyBindingsActive and
// KeyBindingsOnFocus): parsed into both tables of a template, and the whole text looked up as a key word. No
// binding's script is run.
#include <string>

#include "FuzzSupport.h"
#include "gui/GuiClickable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = FuzzText(data, size);
    GUICLICKABLEMASTER master(nullptr, "fuzz");
    master.SetKeyBindingsActive(CONSTANTSTRING<char>(text.c_str()));
    master.SetKeyBindingsOnFocus(CONSTANTSTRING<char>(text.c_str()));
    GUICLICKABLEMASTER::GetKeyBindingWordMask(text.c_str());
    return 0;
}
