#pragma once

// Texts of the UI kit that are keys ("TXT_" first) are replaced by the
// engine's localisation.

#include "platform/flashui/Bridge.h"

class TavScaleformTranslator final : public platform::flashui::Translator {
public:
    // The kit strips trailing new lines before it asks.
    static constexpr uint32_t kCapabilities = platform::flashui::kTranslatorStripTrailingNewLines;
    uint32_t Capabilities() const override { return kCapabilities; }
    // Keys of this many bytes (UTF-8) or more are refused, never cut short.
    static constexpr size_t kKeyCapacity = 1024;

    // A key starting "TXT_" looked up with TavTranslator::FindEntry: true
    // with the entry's whole text in the current language. False (the text
    // stays) for another text, an unknown key or a key that does not fit
    // kKeyCapacity (with a message on standard error).
    bool Translate(std::u32string_view key, std::u32string* outText) override;
};
