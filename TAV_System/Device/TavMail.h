#pragma once

// The system mail composer (sharing a photo, writing to support) and the
// message composer's result handling. The caller polls the mail result.
//
// Mail result: 0 idle, 1 showing, 2 cancelled, 3 saved, 4 sent, 5 failed.
// Message result: 2 cancelled, 3 sent, 4 failed.
//
// Main thread only.

#include "MailComposer.h"
#include "TavString.h"

#include <cstdint>

// An attachment: an engine path (with prefixes), its MIME type and the file
// name the message shows.
struct TavMailAttachment {
    TavStringT path;
    TavStringT mimeType;
    TavStringT fileName;
};

// The mail composer's delegate: turns the platform's result into the state.
class MailDelegate {
public:
    static void MailComposeControllerDidFinish(platform::shell::ComposeResult result);
};

// The message composer's delegate.
class SmsDelegate {
public:
    static void MessageComposeViewControllerDidFinish(platform::shell::ComposeResult result);
};

class TavMail {
public:
    enum : int32_t {
        kMailIdle = 0,
        kMailShowing = 1,
        kMailCancelled = 2,
        kMailSaved = 3,
        kMailSent = 4,
        kMailFailed = 5,
    };
    enum : int32_t {
        kMessageCancelled = 2,
        kMessageSent = 3,
        kMessageFailed = 4,
    };

    // False at once (state unchanged) when mail cannot be sent. Otherwise the
    // state becomes 1 and a composer is shown for [recipient] with the
    // subject and the plain-text body; an attachment's file is read whole
    // (one that cannot be read is left out, with a message). Returns true.
    static bool ShowMailComposer(const TavStringT& recipient, const TavStringT& subject, const TavStringT& body,
                                 const TavMailAttachment* attachment);
    // The state; a final result (2-5) is reported once, then the state is 0.
    static int32_t GetMailResult();

    // Shows the message composer (nothing in the engine calls it).
    static bool ShowMessageComposer(const TavStringT& recipient, const TavStringT& body);
    // The message composer's last result (0 before any).
    static int32_t GetMessageResult();

    static void SetMailResult(int32_t state);
    static void SetMessageResult(int32_t state);
    static void Reset();
};
