/*
 * Forwards each call to a DirectorFixture held by pointer, where R(kind) gives the recording
 * routine whose fields are set or read. PlayerDirectorOnUse builds such a fixture at the first Get
 * and keeps it until Reset.
 */
#include "PlayerDirectorFixture.h"

#include "FakeDirector.h"

PlayerDirectorFixture::PlayerDirectorFixture() : m_fixture(std::make_unique<DirectorFixture>()) {}

// Defaulted here and not in the header, because unique_ptr can delete a DirectorFixture only where
// that type is complete.
PlayerDirectorFixture::~PlayerDirectorFixture() = default;

void PlayerDirectorFixture::Run(int32_t kind, DynamicObject* target)
{
    m_fixture->Run(kind, target);
}

void PlayerDirectorFixture::SetTarget(int32_t kind, DynamicObject* target)
{
    m_fixture->R(kind).targetObject = target;
}

void PlayerDirectorFixture::SetActive(int32_t kind, bool active)
{
    m_fixture->R(kind).active = active;
}

int32_t PlayerDirectorFixture::Requests(int32_t kind) const
{
    return m_fixture->R(kind).prepares;
}

DynamicObject* PlayerDirectorFixture::LastRequestObject(int32_t kind) const
{
    return m_fixture->R(kind).last.object;
}

int32_t PlayerDirectorFixture::StopRequests(int32_t kind) const
{
    return m_fixture->R(kind).stopRequests;
}

std::vector<int32_t> PlayerDirectorFixture::Stack() const
{
    return m_fixture->Stack();
}

const PlayerRoutines& PlayerDirectorFixture::Routines() const
{
    return m_fixture->routines;
}

PlayerDirectorFixture& PlayerDirectorOnUse::Get()
{
    if (!m_director)
        m_director = std::make_unique<PlayerDirectorFixture>();
    return *m_director;
}

AIDirector* PlayerDirectorOnUse::GetDirector() const
{
    // Asking does not create the fixture: the answer stays null until Get has run.
    return m_director ? m_director->Routines().GetDirector() : nullptr;
}
