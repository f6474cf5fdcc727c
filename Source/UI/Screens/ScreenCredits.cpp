/*
 * Turns the credits text file into a list the movie can show. OnMovieLoaded loads the file and
 * keeps pointers to its start and end; GetData has SplitLines cut that buffer in place and wraps
 * each line in an object whose single member names its kind. The pointers are valid only while
 * m_file holds its data, so OnHide frees the data and clears them together.
 */
#include "ScreenCredits.h"

#include "internal/ScreenKit.h"

#include <string>

namespace {

using screenkit::Value;

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

// The first line end (CR, LF or NUL) from `from`, never beyond `end`.
char* FindLineEnd(char* from, char* end)
{
    while (from < end && !IsLineEnd(*from))
        ++from;
    return from;
}

void OnGetData(ScreenCredits& screen, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie,
               const Value&, const Value*, uint32_t)
{
    if (outResult)
        *outResult = screen.GetData(kitMovie);
}

} // namespace

void ScreenCredits::SplitLines(char* start, char* end, void (*visit)(void* user, const char* kind, const char* text),
                               void* user)
{
    // Line ends are overwritten with NUL, which IsLineEnd also accepts, so splitting the same
    // buffer again gives the same lines. "^Art", a blank line, "* Sound" and "Mixing", each with
    // its line end, give cr_title "Art", cr_subtitle "Sound" and cr_name "Mixing".
    char* line = start;
    char* lineEnd = FindLineEnd(line, end);
    while (lineEnd < end) {
        *lineEnd = '\0';
        const char* kind = "cr_name";
        const char* text = line;
        if (*line == '^' || *line == '*') {
            kind = *line == '^' ? "cr_title" : "cr_subtitle";
            // The NUL just written stops this skip at the end of the line.
            while (*text == '\t' || *text == ' ' || *text == '*' || *text == '^')
                ++text;
        }
        visit(user, kind, text);
        line = lineEnd + 1;
        // Skips the rest of a CR LF pair and any blank lines that follow.
        while (line < end && IsLineEnd(*line))
            ++line;
        lineEnd = FindLineEnd(line, end);
    }
}

ScreenCredits::ScreenCredits() : ScreenInterface("scr_credits")
{
}

ScreenCredits::~ScreenCredits()
{
    if (m_file)
        m_file->FreeData();
}

Value ScreenCredits::GetData(platform::flashui::Movie* movie)
{
    if (!movie || !m_textStart || m_textStart >= m_textEnd)
        return Value();
    Value lines = screenkit::NewArray(movie);
    struct Out {
        platform::flashui::Movie* movie;
        Value* lines;
    } out{movie, &lines};
    SplitLines(
        m_textStart, m_textEnd,
        [](void* user, const char* kind, const char* text) {
            Out& o = *static_cast<Out*>(user);
            Value entry = screenkit::NewObject(o.movie);
            entry.SetMember(kind, Value(std::string(text)));
            o.lines->PushBack(entry);
        },
        &out);
    return lines;
}

void ScreenCredits::OnMovieLoaded(TavFlashManagerEvent& event)
{
    static const char* const kNames[] = {"GetData"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<OnGetData>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
    // Drops the text of an earlier load first; if the new load fails, the pointers stay null and
    // GetData returns an undefined value.
    OnHide();
    m_file.emplace();
    if (m_file->Load(kCreditsFile) == 1 && m_file->GetData() && m_file->GetSize() > 0) {
        m_textStart = static_cast<char*>(m_file->GetData());
        m_textEnd = m_textStart + m_file->GetSize();
    }
}

void ScreenCredits::OnHide()
{
    if (m_file)
        m_file->FreeData();
    m_textStart = m_textEnd = nullptr;
}
