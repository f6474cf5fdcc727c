// Photos, their album saves and Facebook share, and e-mail sharing.

#include "SocialNetworkingManager.h"

#include "Facebook.h"
#include "GameEvents.h"
#include "SocialHooks.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavMail.h"
#include "TavString.h"
#include "TavTranslator.h"
#include "internal/SocialJson.h"

#include <cstdio>
#include <memory>
#include <string>

namespace socialmanager_internal {
SocialHooks& Game();
} // namespace socialmanager_internal

namespace {

constexpr const char* kPhotoFolder = "DOCUMENTS:Screens/";
constexpr const char* kPhotoExtension = "jpg";
constexpr const char* kMailPostDataFile = "Media/Social/mailPostData.json";

// One e-mail share from opening the composer until UpdateMailResult sees a final result. postType
// goes out with the closing event, and withPhoto decides whether the photo screen is told the
// outcome.
struct MailState {
    int32_t postType = 0;
    bool composerOpen = false;
    bool withPhoto = false;
};

struct Module {
    std::unique_ptr<TavDictionary> mailPostData;
    MailState mail;
};

Module& M()
{
    static Module m;
    return m;
}

SocialHooks& H()
{
    return socialmanager_internal::Game();
}

void EnsurePhotoFolder()
{
    if (!TavFile::Exists(kPhotoFolder)) {
        TavFile::CreateDirectory(kPhotoFolder);
        // Photos are the player's to keep, not the device backup's.
        TavFile::SetDoNotBackUp(kPhotoFolder);
    }
}

// The path is written to out even when no such file exists; only the return value tells whether it
// does. The format must take folder, number and extension in that order: photo 0 with
// "%s%d_share.%s" gives DOCUMENTS:Screens/0_share.jpg. The folder is created here on first use.
bool PhotoPath(TavStringT& out, int32_t photo, const char* format)
{
    EnsurePhotoFolder();
    char path[96];
    std::snprintf(path, sizeof path, format, kPhotoFolder, static_cast<int>(photo), kPhotoExtension);
    out.AssignCString(path);
    return TavFile::Exists(path) == 1;
}

// In this file 0 means sent, 1 failed or unavailable, and 2 cancelled, saved as a draft or not
// opened.
void ShareResult(int32_t result)
{
    H().PhotoShowShareResult(result);
}

void Broadcast(int32_t id, int32_t value)
{
    GameEventInt argument(value);
    GameEvents::Broadcast1(id, &argument);
}

} // namespace

namespace socialmanager_internal {

// A load that fails, or a root that is not an object, is replaced by an empty dictionary, so after
// this call mailPostData is set and its partial content is not kept.
void LoadMailPostData()
{
    auto data = std::make_unique<TavDictionary>();
    if (data->Load(kMailPostDataFile, nullptr, nullptr, nullptr, nullptr, nullptr) != 1 ||
        data->GetRoot()->type != kTavDictionaryObject)
        data = std::make_unique<TavDictionary>();
    M().mailPostData = std::move(data);
}

void ReleaseMailPostData()
{
    M().mailPostData.reset();
}

// Meant to be polled. States 2 and 3 are the two finished ones, and each is acknowledged with a
// reset so that its popup belongs to one save; other states are left alone.
void UpdatePhotoSaveResult()
{
    const int32_t state = H().GetPhotoAlbumState();
    if (state == 2) {
        SocialNetworkingManager::ShowPhotoPopup("TXT_PHOTO_SAVE_SUCCESS");
        H().ResetPhotoAlbum();
    } else if (state == 3) {
        SocialNetworkingManager::ShowPhotoPopup("TXT_PHOTO_SAVE_ERROR");
        H().ResetPhotoAlbum();
    }
}

// Forgets an open composer but keeps the loaded post data, which ReleaseMailPostData drops.
void ResetPhotosAndMail()
{
    M().mail = MailState();
}

} // namespace socialmanager_internal

bool SocialNetworkingManager::GetPhotoPath(TavStringT& outPath, int32_t photo)
{
    return PhotoPath(outPath, photo, "%s%d.%s");
}

bool SocialNetworkingManager::GetSharePhotoPath(TavStringT& outPath, int32_t photo)
{
    return PhotoPath(outPath, photo, "%s%d_share.%s");
}

bool SocialNetworkingManager::TakePhoto(TavStringT& outPhotoPath, TavStringT& outSharePath)
{
    // In these three game states no capture is made and both output strings stay as the caller
    // passed them.
    const int32_t state = H().GetGameState();
    if (state == 4 || state == 5 || state == 6)
        return false;
    H().RequestCapture(1, 0.0f, 1);
    // Asking for the paths also creates the photo folder, so this comes before the capture that
    // writes into it.
    GetPhotoPath(outPhotoPath, 0);
    GetSharePhotoPath(outSharePath, 0);
    H().CapturePhoto();
    return TavFile::Exists(outPhotoPath.CStr()) == 1;
}

void SocialNetworkingManager::SavePhotoToLibrary(int32_t photo)
{
    // SavePhotoToAlbum is not called while the album state is 1. A photo with no file is skipped
    // without a popup.
    if (H().GetPhotoAlbumState() == 1)
        return;
    TavStringT path;
    if (GetPhotoPath(path, photo))
        H().SavePhotoToAlbum(path);
}

int32_t SocialNetworkingManager::SharePhotoOnFacebook(int32_t postType, const char* title, bool interactive,
                                                      TavStringHashMap* parameters)
{
    if (!IsFacebookAvailable()) {
        ShareResult(1);
        return 0;
    }
    TavStringT path;
    GetSharePhotoPath(path, 0);
    return Facebook::PublishImage(postType, path.CStr(), interactive, title, parameters);
}

void SocialNetworkingManager::ShowPhotoPopup(const char* text)
{
    H().QueuePopupUnique("popup_photo", "", text, true);
}

void SocialNetworkingManager::SharePhotoByEmail(int32_t postType, int32_t photo)
{
    Module& m = M();
    // One composer at a time: a second share would overwrite the postType and withPhoto that the
    // first one's result still needs.
    if (m.mail.composerOpen)
        return;
    m.mail.postType = postType;
    // These are text keys, not texts; they stay in use when no post data is loaded.
    std::string subject = "TXT_MAIL_DEFAULT_SUBJECT";
    std::string body = "TXT_MAIL_DEFAULT_BODY";
    if (m.mailPostData) {
        const TavDictionaryEntry* entry = socialjson::Object(m.mailPostData->GetRoot(), GetPostTypeName(postType));
        socialjson::String(entry, "subject", &subject);
        socialjson::String(entry, "body", &body);
    }
    // Photo -1 means a mail with text only; its composer gets a null attachment.
    m.mail.withPhoto = photo != -1;
    TavMailAttachment attachment;
    if (m.mail.withPhoto) {
        GetSharePhotoPath(attachment.path, photo);
        char text[32];
        std::snprintf(text, sizeof text, "image/%s", kPhotoExtension);
        attachment.mimeType.AssignCString(text);
        std::snprintf(text, sizeof text, "screenshot.%s", kPhotoExtension);
        attachment.fileName.AssignCString(text);
    }
    // Translate answers the key itself when it has no text: the keys must
    // outlive the answers.
    const TavStringT subjectKey(subject.c_str());
    const TavStringT bodyKey(body.c_str());
    m.mail.composerOpen = H().ShowMailComposer(TavTranslator::Translate(subjectKey), TavTranslator::Translate(bodyKey),
                                               m.mail.withPhoto ? &attachment : nullptr);
    // With no composer there will be no mail result to wait for, so the share ends here: the photo
    // screen gets 2 and neither mail event is broadcast. composerOpen is already false, so another
    // share can start.
    if (!m.mail.composerOpen) {
        if (m.mail.withPhoto)
            ShareResult(2);
        ShowMailNotConfiguredPopup();
        m.mail.postType = 0;
    }
}

// Turns the composer's final result into event 135 for sent or 136 for not sent, both carrying the
// post type. A failure without a photo shows the general sharing error, as there is no photo
// screen to report to.
void SocialNetworkingManager::UpdateMailResult()
{
    const int32_t result = H().GetMailResult();
    Module& m = M();
    switch (result) {
    case TavMail::kMailCancelled:
    case TavMail::kMailSaved:
        if (m.mail.withPhoto)
            ShareResult(2);
        Broadcast(136, m.mail.postType);
        break;
    case TavMail::kMailSent:
        if (m.mail.withPhoto)
            ShareResult(0);
        Broadcast(135, m.mail.postType);
        break;
    case TavMail::kMailFailed:
        if (m.mail.withPhoto)
            ShareResult(1);
        else
            ShowSharingErrorPopup("TXT_EMAIL");
        Broadcast(136, m.mail.postType);
        break;
    // No final result yet: returning here keeps composerOpen set and the post type in place for a
    // later call.
    default:
        return;
    }
    // Cleared only after the broadcast, which reads the post type.
    m.mail.postType = 0;
    m.mail.composerOpen = false;
}

void SocialNetworkingManager::ShowMailNotConfiguredPopup()
{
    H().QueuePopupUnique("popup_mail", "TXT_EMAIL", "TXT_EMAIL_NOT_CONFIGURED", false);
}
