// The XML reader over any text: the input's bytes as 8-bit characters (as the entity reader widens a file)
// and as big-endian 16-bit units (as parseFile reads one), each tree walked whole.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/xmlParser.h"

namespace
{
void Walk(const XMLNode& root)
{
    std::vector<XMLNode> pending{root};
    while (!pending.empty())
    {
        XMLNode node = pending.back();
        pending.pop_back();
        node.GetName();
        node.isDeclaration();
        node.getAttribute(L"name");
        node.getText(0);
        node.getClear(0);
        node.nElement();
        for (int i = 0; i < node.nChildNode(); ++i)
            pending.push_back(node.getChildNode(i));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<wchar_t> characters(size + 1, 0);
    for (size_t i = 0; i < size; ++i)
        characters[i] = static_cast<wchar_t>(data[i]);
    XMLResults results;
    Walk(XMLNode::parseString(characters.data(), nullptr, &results));

    std::vector<wchar_t> units(size / 2 + 1, 0);
    for (size_t i = 0; i + 1 < size; i += 2)
        units[i / 2] = static_cast<wchar_t>(data[i] << 8 | data[i + 1]);
    Walk(XMLNode::parseString(units.data(), L"Korvan", &results));
    return 0;
}
