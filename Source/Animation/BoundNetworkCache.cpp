#include "BoundNetworkCache.h"

#include "KR/NetworkDef.h"

void BoundNetworkCache::OnInitialise()
{
    m_bindResult = {};
    // The binder logs each name game code reads that the definition lacks.
    if (GetNetworkDef() && m_settings.bind)
        m_bindResult = m_settings.bind(*GetNetworkDef());
}
