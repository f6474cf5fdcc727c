#include "CloudDocument.h"

#include "CloudHelper.h"

#include <cstdio>
#include <fstream>
#include <iterator>

CloudDocument::CloudDocument(std::string fileURL)
    : m_url(std::move(fileURL))
{
}

std::string CloudDocument::StateDescription() const
{
    return CloudHelper::DocumentState(m_state);
}

std::string CloudDocument::StringContentPreview() const
{
    const size_t n = m_content.size() < 20 ? m_content.size() : 20;
    return std::string(m_content.begin(), m_content.begin() + static_cast<std::ptrdiff_t>(n));
}

const std::vector<uint8_t>& CloudDocument::ContentsForType()
{
    std::fprintf(stderr, "Publishing content\n");
    return m_content;
}

bool CloudDocument::LoadFromContents(const std::vector<uint8_t>& contents)
{
    m_content = contents;
    return true;
}

void CloudDocument::Open(const std::function<void(bool)>& completion)
{
    std::ifstream in(m_url, std::ios::binary);
    bool ok = false;
    if (in) {
        std::vector<uint8_t> contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ok = LoadFromContents(contents);
    }
    m_state = ok ? kStateNormal : kStateClosed;
    if (completion)
        completion(ok);
}

void CloudDocument::Save(const std::function<void(bool)>& completion)
{
    const std::vector<uint8_t>& data = ContentsForType();
    const std::string temporary = m_url + ".tmp";
    bool ok = false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        out.flush();
        ok = static_cast<bool>(out);
    }
    ok = ok && std::rename(temporary.c_str(), m_url.c_str()) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    if (completion)
        completion(ok);
}

void CloudDocument::Close()
{
    m_state = kStateClosed;
}
