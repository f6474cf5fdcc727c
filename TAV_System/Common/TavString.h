#pragma once

// TavStringT: the engine's string value type.
//
// A string has a code-unit width: 1 (UTF-8 bytes), 2 (UTF-16 units) or 4
// (UTF-32 code points). Text that reaches files, the network and the UI is
// UTF-8 in width-1 strings; the wider forms are temporaries for conversion.
// Buffers come from the process-wide pool TavStringSystem, so short strings
// cost no heap allocation.
//
// Buffer layout: a buffer of capacity C units holds C + 2 units: the text, a
// terminating 0 at index length, and a guard unit 3 at index C + 1. A width-1
// string is therefore always a NUL-terminated C string (CStr).
//
// Buffer mode: 0 = pooled buffer owned by the string; 127 = no buffer yet;
// negative (-128) = fixed buffer owned by the caller (SetFixedBuffer), never
// given to the pool. A fixed-buffer string that must grow past its capacity
// moves its text into a pooled buffer rather than write past the caller's
// memory; the caller's buffer is left as it was.
//
// Character count: the number of code points (for width 1, the number of
// UTF-8 lead bytes: every byte that is not 0x80-0xBF). Every operation keeps
// it so, appends of raw bytes included, so a count equal to the length means
// every character is one byte.
//
// Not guarded: one thread at a time uses a string; the pool is thread-safe.

#include <cstdarg>
#include <cstdint>

struct TavFormatState;

class TavStringT {
public:
    static constexpr int8_t kModePooled = 0;
    static constexpr int8_t kModeNoBuffer = 127;
    static constexpr int8_t kModeFixed = -128;
    static constexpr uint32_t kDefaultReserve = 16;
    static constexpr uint32_t kReplacementCharacter = 0xFFFD;

    // Width 1, no buffer.
    TavStringT() = default;
    // A width-1 string holding a UTF-8 C string (with the usual 16-character
    // room).
    explicit TavStringT(const char* text);
    TavStringT(const TavStringT& other);
    TavStringT(TavStringT&& other) noexcept;
    TavStringT& operator=(const TavStringT& other);
    TavStringT& operator=(TavStringT&& other) noexcept;
    // A pooled buffer goes back to the pool; the record is left with no
    // buffer.
    ~TavStringT();

    // Installs a caller-owned buffer of capacity + 2 units of `width` bytes:
    // the string becomes empty (terminator and guard written) and keeps this
    // buffer for life. The caller keeps it alive longer than the string.
    void SetFixedBuffer(void* buffer, uint32_t capacity, uint8_t width);

    // ---- Capacity ----
    // Room for n units, text not kept: nothing for a fixed buffer or when the
    // capacity already suffices; otherwise a new pooled buffer and the string
    // becomes empty.
    void Reserve(uint32_t n);
    // Room for n units, text kept: nothing when the capacity suffices;
    // otherwise a pooled buffer of n units takes the text. Mode becomes 0.
    void ReserveAndKeep(uint32_t n);
    // Empties the text (the buffer stays).
    void Clear();

    // ---- Assignment (the result is width 1 unless stated) ----
    // At most `count` characters of a UTF-8 C string (-1 = all).
    void AssignCString(const char* text, int32_t count = -1);
    // `count` units of `source` from unit `start` (-1 or too many = to the
    // end; a start past the end takes nothing). Keeps source's width.
    void AssignSubstring(const TavStringT& source, int32_t start, int32_t count);
    // The first `count` characters (negative or too many = all).
    void AssignLeft(const TavStringT& source, int32_t count);
    // The first `count` UTF-8 sequences of a width-1 source.
    void AssignLeftUtf8(const TavStringT& source, int32_t count);
    // UTF-16 units to UTF-8, up to `count` units (-1 = all) or a 0 unit. A
    // surrogate pair becomes one 4-byte sequence; a lone surrogate becomes
    // U+FFFD.
    void AssignUtf16(const uint16_t* units, int32_t count);
    // Code points to UTF-8, up to `count` (-1 = all) or a 0 value. Values that
    // are not code points (surrogates, above U+10FFFF) become U+FFFD.
    void AssignUtf32(const uint32_t* codePoints, int32_t count);
    // Width 4: the code points of the first `count` characters of a width-1
    // source (negative or too many = all).
    void AssignFromUtf8(const TavStringT& source, int32_t count);
    // Width 2: the UTF-16 units of a width-1 source (characters above U+FFFF
    // as surrogate pairs; the character count counts each pair once).
    void AssignUtf16FromUtf8(const TavStringT& source);
    // Width 1 from a width-1 source whose bytes may be single-byte (Latin-1)
    // text: text that is valid UTF-8 is copied as it stands; otherwise, when
    // every character is one byte, each byte of 0x80 or above becomes its
    // two-byte UTF-8 sequence; anything else is copied as it stands.
    // `count` limits the characters taken (negative = all).
    void AssignConvertLatin1(const TavStringT& source, int32_t count);

    // ---- Appending (grows to exactly the needed length) ----
    void AppendString(const TavStringT& other);
    void AppendCString(const char* text);
    void AppendBytes(const char* bytes, uint32_t length);
    void AppendCodePoint(uint32_t codePoint);
    void AppendByte(uint8_t byte);

    // ---- Conversion ----
    // Lower-cases A-Z and the Latin-1 capitals U+00C0-U+00D6, U+00D8-U+00DE;
    // other characters are unchanged.
    void ToLower();
    // Percent-encodes a UTF-8 source into `out`: letters, digits and "-._~"
    // are kept, every other byte becomes "%XX" (upper-case hex).
    static void URLEncode(const TavStringT& source, TavStringT& out);
    // Replaces each "%" and two hex digits (either case) by their byte; a "%"
    // not followed by two hex digits stays as it is.
    static void URLDecode(const TavStringT& source, TavStringT& out);
    // URL-decodes in place, drops everything up to and including the first
    // ":///", turns backslashes into slashes and removes the components that
    // "./" and "../" make empty.
    void FileURLToPath();

    // ---- UTF-8 helpers ----
    // Sequence length from a lead byte: 1 below 0x80, 4 from 0xF0, 3 from
    // 0xE0, 2 from 0xC0; a stray continuation byte (0x80-0xBF) counts 1.
    static uint32_t GetUtf8CharLength(uint8_t leadByte);
    // Bytes needed for a code point: 1 below 0x80, 2 below 0x800, 3 below
    // 0x10000, else 4.
    static uint32_t GetUtf8EncodedLength(uint32_t codePoint);
    // Writes 1 to 4 bytes; answers their number.
    static uint32_t EncodeUtf8(char* buffer, uint32_t codePoint);
    // Decodes one sequence of NUL-terminated UTF-8 and answers the position
    // after it. A malformed or cut-off sequence gives U+FFFD and advances past
    // the bytes that belong to it (at least one), never past the terminator.
    static const char* DecodeUtf8(uint32_t* outCodePoint, const char* position);
    // Number of UTF-8 lead bytes in `length` bytes.
    static uint32_t CountUtf8Characters(const char* bytes, uint32_t length);
    // Whether `length` bytes are well-formed UTF-8.
    static bool IsValidUtf8(const char* bytes, uint32_t length);

    // ---- Formatting (see TavStringFormatter.h for the directives) ----
    // Replace the text with the formatted text; answer the character count.
    int32_t Format(const char* format, va_list arguments);
    int32_t FormatV(const char* format, va_list arguments);
    int32_t Printf(const char* format, ...);
    // A signed 64-bit value as text in `base` into `buffer` (34 bytes at
    // least); answers the number of characters written.
    static int32_t IntegerToText(char* buffer, int64_t value, uint32_t base);
    // The integer converter: `value` under the directive `state` into `out`
    // (TavFormatState::kMaxIntegerText bytes); answers the characters written
    // (not terminated).
    static int32_t FormatInteger(char* out, uint64_t value, const TavFormatState& state);
    // Appends one "%s" argument (a UTF-8 C string; null gives "(null)").
    static void AppendFormatArgument(TavStringT& work, const char* argument);
    // Appends one "%S" / "%ls" argument (32-bit units ending with 0, each
    // written as the UTF-8 of its code point; null gives "(null)").
    static void AppendFormatWideArgument(TavStringT& work, const uint32_t* argument);
    // Appends one "%T" argument: an engine string of any width, as UTF-8
    // (null gives "(null)").
    static void AppendFormatStringArgument(TavStringT& work, const TavStringT* argument);

    // ---- Access ----
    uint8_t GetWidth() const { return m_width; }
    int8_t GetMode() const { return m_mode; }
    uint32_t GetCharCount() const { return m_charCount; }
    uint32_t GetLength() const { return m_length; }
    uint32_t GetCapacity() const { return m_capacity; }
    bool IsEmpty() const { return m_length == 0; }
    const void* GetBuffer() const { return m_buffer; }
    // The text of a width-1 string ("" when there is no buffer).
    const char* CStr() const { return m_buffer && m_width == 1 ? static_cast<const char*>(m_buffer) : ""; }
    const uint16_t* Data16() const { return static_cast<const uint16_t*>(m_buffer); }
    const uint32_t* Data32() const { return static_cast<const uint32_t*>(m_buffer); }

    // Same width, same units.
    bool operator==(const TavStringT& other) const;
    bool operator==(const char* text) const;

private:
    // Installs a pooled buffer of at least n units of `width` bytes (the old
    // pooled buffer goes back), text dropped.
    void TakeBuffer(uint32_t n, uint8_t width);
    // Makes this an empty string of `width` with room for n units.
    void Prepare(uint32_t n, uint8_t width);
    // Room for n units of the current width, text kept.
    void Grow(uint32_t n);
    void ReleaseBuffer();
    void Terminate();
    void SetUnit(uint32_t index, uint32_t value);
    uint32_t GetUnit(uint32_t index) const;
    char* Bytes() { return static_cast<char*>(m_buffer); }

    uint8_t m_width = 1;
    int8_t m_mode = kModeNoBuffer;
    uint32_t m_charCount = 0;
    uint32_t m_length = 0;
    uint32_t m_capacity = 0;
    void* m_buffer = nullptr;
};
