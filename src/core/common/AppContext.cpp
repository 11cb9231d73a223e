/*
 * One process-wide AppContext; reset assigns a default-constructed one over it.
 */
#include "core/common/AppContext.h"

namespace {
AppContext g_context;
}

AppContext& AppContext::instance()
{
    return g_context;
}

void AppContext::reset()
{
    g_context = AppContext();
}
