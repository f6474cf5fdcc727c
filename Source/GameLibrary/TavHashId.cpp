/*
 * Hashes the name once, at construction, so comparing ids compares integers.
 */
#include "TavHashId.h"

#include "TavHash.h"

TavHashId::TavHashId(const char* name)
    : m_id(TavHashCString(name))
{
}
