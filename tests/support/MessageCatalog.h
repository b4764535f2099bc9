#pragma once
// A message catalogue made in memory, for tests of what the interface shows
// in another language: the texts given, under a language of the test's
// choice, while a ScopedTranslations lives.

#include <wx/arrstr.h>
#include <wx/translation.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

using Translated = std::vector<std::pair<std::string, std::string>>; // UTF-8 text, translation

class InMemoryCatalogLoader : public wxTranslationsLoader {
public:
    InMemoryCatalogLoader(Translated texts, wxString language)
        : m_texts(std::move(texts)), m_language(std::move(language))
    {
        m_texts.insert(m_texts.begin(), {"", "Content-Type: text/plain; charset=UTF-8\n"});
    }

    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override
    {
        m_data = mo(m_texts);
        return wxMsgCatalog::CreateFromData(
            wxScopedCharBuffer::CreateNonOwned(m_data.data(), m_data.size()), domain);
    }
    wxArrayString GetAvailableTranslations(const wxString&) const override
    {
        wxArrayString languages;
        languages.Add(m_language);
        return languages;
    }

private:
    static void put32(std::string& out, std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }

    // A GNU .mo file: its header, the tables of the texts and of their
    // translations, then the texts themselves (the table sorted as given).
    static std::string mo(const Translated& texts)
    {
        const auto n = static_cast<std::uint32_t>(texts.size());
        const std::uint32_t originals = 28;
        const std::uint32_t translations = originals + 8 * n;
        const std::uint32_t dataStart = translations + 8 * n;
        std::string header;
        for (std::uint32_t value : {0x950412deU, 0U, n, originals, translations, 0U, 0U})
            put32(header, value);
        std::string tables[2];
        std::string strings;
        for (int side = 0; side < 2; ++side) {
            for (const auto& [text, translation] : texts) {
                const std::string& s = side == 0 ? text : translation;
                put32(tables[side], static_cast<std::uint32_t>(s.size()));
                put32(tables[side], dataStart + static_cast<std::uint32_t>(strings.size()));
                strings += s;
                strings.push_back('\0');
            }
        }
        return header + tables[0] + tables[1] + strings;
    }

    Translated m_texts;
    wxString m_language;
    std::string m_data;
};

// The application's texts translated as given while it lives.
class ScopedTranslations {
public:
    explicit ScopedTranslations(Translated texts, const wxString& language = "de")
    {
        auto* translations = new wxTranslations;
        translations->SetLoader(new InMemoryCatalogLoader(std::move(texts), language));
        translations->SetLanguage(language);
        wxTranslations::Set(translations);
        m_loaded = translations->AddCatalog("quorvel");
    }
    ~ScopedTranslations() { wxTranslations::Set(nullptr); }
    ScopedTranslations(const ScopedTranslations&) = delete;
    ScopedTranslations& operator=(const ScopedTranslations&) = delete;

    bool loaded() const { return m_loaded; }

private:
    bool m_loaded = false;
};

} // namespace qvtest
