#define RAPIDXML_NO_EXCEPTIONS
#include <rapidxml/rapidxml.hpp>

#include "TavXML.h"

#include "TavFile.h"

#include <strings.h>

#include <csetjmp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// rapidxml calls its error hook and cannot go on after it; without
// exceptions the hook records the failure and jumps back to Parse. The
// parser's frames hold only pointers, and the tree it built so far is cleared.
std::atomic<int32_t> g_parseError{0};
thread_local std::jmp_buf* t_parseJump = nullptr;
// A text larger than this is not an XML data file.
constexpr int32_t kMaxTextLength = 256 * 1024 * 1024;
} // namespace

void rapidxml::parse_error_handler(const char*, void*)
{
    g_parseError.store(1);
    if (t_parseJump)
        std::longjmp(*t_parseJump, 1);
    std::abort();
}

TavRapidXMLDocument::TavRapidXMLDocument(const char* path) : m_path(path), m_document(new Document())
{
    m_document->set_allocator(TavRapidXMLDocumentAllocFunction, TavRapidXMLDocumentFreeFunction);
}

TavRapidXMLDocument::~TavRapidXMLDocument() { Release(); }

void TavRapidXMLDocument::Release()
{
    std::free(m_text);
    m_text = nullptr;
    if (m_document) {
        m_document->clear();
        delete m_document;
        m_document = nullptr;
    }
}

int32_t TavRapidXMLDocument::LoadAndParse(int32_t compressed)
{
    if (!m_document) {
        m_document = new Document();
        m_document->set_allocator(TavRapidXMLDocumentAllocFunction, TavRapidXMLDocumentFreeFunction);
    }
    TavFile file;
    if (!file.Open(m_path, compressed == 1 ? (TavFile::kModeRead | TavFile::kModeZlibStream) : TavFile::kModeRead))
        return 0;
    int32_t length = file.GetSize();
    if (compressed == 1 && !TavFile::ReadInt32(&file, &length, 0)) {
        file.Close();
        return 0;
    }
    if (length < 0 || length > kMaxTextLength) {
        file.Close();
        return 0;
    }
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (!text) {
        file.Close();
        return 0;
    }
    const int32_t read = length == 0 ? 1 : file.Read(text, length);
    file.Close();
    if (!read) {
        std::free(text);
        return 0;
    }
    text[length] = '\0';
    std::free(m_text);
    m_text = text;
    return Parse(m_text);
}

int32_t TavRapidXMLDocument::Parse(char* text)
{
    if (!m_document || !text)
        return 0;
    m_document->clear();
    g_parseError.store(0);
    std::jmp_buf jump;
    std::jmp_buf* previous = t_parseJump;
    t_parseJump = &jump;
    if (setjmp(jump) == 0)
        m_document->parse<0>(text);
    t_parseJump = previous;
    if (g_parseError.load()) {
        m_document->clear();
        return 0;
    }
    return 1;
}

int32_t TavRapidXMLDocument::ReadInt(const Base* item)
{
    int value = 0;
    if (item && item->value())
        std::sscanf(item->value(), "%d", &value);
    return value;
}

float TavRapidXMLDocument::ReadFloat(const Base* item)
{
    float value = 0.0f;
    if (item && item->value())
        std::sscanf(item->value(), "%f", &value);
    return value;
}

int32_t TavRapidXMLDocument::ReadBool(const Base* item)
{
    if (!item || !item->value())
        return 0;
    const char* text = item->value();
    while (*text == '\t' || *text == '\n' || *text == '\r' || *text == ' ')
        ++text;
    if (strncasecmp(text, "true", 4) == 0)
        return 1;
    return 0;
}

void* TavRapidXMLDocument::TavRapidXMLDocumentAllocFunction(size_t size) { return std::malloc(size); }
void TavRapidXMLDocument::TavRapidXMLDocumentFreeFunction(void* block) { std::free(block); }
