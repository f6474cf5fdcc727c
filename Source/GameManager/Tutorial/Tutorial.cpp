/*
 * Picks the profile source here, where ProfileSource is a complete type.
 */
#include "Tutorial/Tutorial.h"

#include "ProfileSource.h"

const ProfileSource& Tutorial::GetProfileSource() const
{
    return m_profile ? *m_profile : ProfileSource::None();
}
