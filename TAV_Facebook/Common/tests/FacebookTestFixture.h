/*
 * Lets tests drive the module by hand, one step at a time and without a network. A request waits
 * on the main queue until Run drains it, then appears in m_fake.graphCalls, where the test can
 * inspect it before giving the reply. Run therefore has to come between a request and Answer or
 * Fail. Start and Stop are separate from SetUp and TearDown, so the module can be restarted over
 * the same client and files.
 */
#pragma once

// The Facebook module over the bridge and a scripted client, with a file
// system on a temporary folder. OpenSession logs in as a finished login
// would; Answer replies to the latest Graph request.

#include "FacebookBridge.h"
#include "FakeSocialClients.h"
#include "MainQueue.h"
#include "TavFacebook.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class FacebookModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::shell::MainQueue::Clear();
        for (const char* sub : {"docs", "cache"})
            std::filesystem::create_directories(m_temp.Path() / sub);
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::SetDocumentsDirectory((m_temp.Path() / "docs").c_str());
        TavFile::SetCacheDirectory((m_temp.Path() / "cache").c_str());
        TavFile::InitialiseFileSystem();
        FacebookBridgeSetClient(&m_fake);
        Start();
    }

    void TearDown() override
    {
        Stop();
        // Only after Stop, and before m_fake is destroyed: the bridge holds a plain pointer to it.
        FacebookBridgeSetClient(nullptr);
        // The date is shared by the whole process, so one set by a test would carry over.
        TavFacebook::SetToday(0, 0, 0);
        TavFile::ShutdownFileSystem();
    }

    void Start()
    {
        const char* permissions[] = {"email", "user_birthday", nullptr};
        TavFacebook::Initialise("4455", permissions);
        Run();
    }

    void Stop()
    {
        TavFacebook::Shutdown();
        Run();
        // Unanswered calls still hold handlers of the stopped module.
        m_fake.graphCalls.clear();
    }

    static void Run() { platform::shell::MainQueue::RunPending(); }

    void OpenSession()
    {
        TavFacebookRequest login;
        ASSERT_TRUE(TavFacebook::RequestLogin(login));
        Run();
        m_fake.EmitState(platform::social::SessionState::Open);
        // An open session does not finish the login by itself; the record waits for this Graph
        // reply.
        Answer("{\"id\":\"1\"}");
        ASSERT_EQ(login.GetState(), TavFacebookRequest::kDone);
        ASSERT_TRUE(TavFacebook::IsSessionOpen());
    }

    // Replies to the latest Graph request and runs what it queued.
    void Answer(const std::string& reply)
    {
        ASSERT_FALSE(m_fake.graphCalls.empty());
        // Taken out before the handler runs, because the handler may lead to a new request, such
        // as the next page of a search, that lands in the same list.
        auto call = std::move(m_fake.graphCalls.back());
        m_fake.graphCalls.pop_back();
        call.handler(reply, nullptr);
        Run();
    }

    // Like Answer, but with an empty reply and an error whose parsed body is the given text. The
    // error lives only until this function returns.
    void Fail(const std::string& body, int32_t category)
    {
        ASSERT_FALSE(m_fake.graphCalls.empty());
        auto call = std::move(m_fake.graphCalls.back());
        m_fake.graphCalls.pop_back();
        platform::social::Error error;
        error.category = category;
        error.hasParsedBody = true;
        error.parsedBody = body;
        error.httpStatus = 400;
        call.handler(std::string(), &error);
        Run();
    }

    // Logs in and loads the user's profile from the reply.
    void LoadUser(const std::string& reply)
    {
        OpenSession();
        TavFacebookRequest profile;
        ASSERT_TRUE(TavFacebook::RequestProfile(profile));
        Run();
        Answer(reply);
        ASSERT_EQ(profile.GetState(), TavFacebookRequest::kDone);
    }

    // Passes the length, so the text is not cut at an embedded zero.
    static std::string Str(const TavStringT& text) { return std::string(text.CStr(), text.GetLength()); }

    tavtest::TempDir m_temp;
    platform::social::FakeFacebookClient m_fake;
};
