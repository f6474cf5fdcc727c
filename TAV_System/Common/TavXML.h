#pragma once

// An XML document read through the engine's file layer (plain or as a zlib
// stream) and parsed in place by rapidxml. The caller walks rapidxml's node
// tree, whose names and values point into the document's text.
//
// rapidxml is built without exceptions: its error hook records the failure
// and the parse reports 0. Only one document is parsed at a time.

#include <cstddef>
#include <cstdint>

namespace rapidxml {
template <class Ch>
class xml_document;
template <class Ch>
class xml_base;
} // namespace rapidxml

class TavRapidXMLDocument {
public:
    using Document = rapidxml::xml_document<char>;
    using Base = rapidxml::xml_base<char>;

    // Keeps the caller's path (not copied); nothing is read yet.
    explicit TavRapidXMLDocument(const char* path);
    ~TavRapidXMLDocument();
    TavRapidXMLDocument(const TavRapidXMLDocument&) = delete;
    TavRapidXMLDocument& operator=(const TavRapidXMLDocument&) = delete;

    // Frees the text and the tree.
    void Release();
    // Reads the file (compressed 1: a zlib stream starting with the 32-bit
    // length of the text) and parses it. 1 on success; 0 when the file cannot
    // be opened or read, the length does not fit, or the XML is malformed.
    int32_t LoadAndParse(int32_t compressed);
    // Parses a NUL-terminated text in place (the caller keeps it alive). 1
    // when no error was reported.
    int32_t Parse(char* text);

    Document* GetDocument() const { return m_document; }

    // A node's or attribute's value as "%d", "%f", or a boolean ("true" /
    // "false" in any case after leading white space; anything else reads 0).
    static int32_t ReadInt(const Base* item);
    static float ReadFloat(const Base* item);
    static int32_t ReadBool(const Base* item);

    // Pool functions given to rapidxml.
    static void* TavRapidXMLDocumentAllocFunction(size_t size);
    static void TavRapidXMLDocumentFreeFunction(void* block);

private:
    const char* m_path;
    char* m_text = nullptr;
    Document* m_document = nullptr;
};
