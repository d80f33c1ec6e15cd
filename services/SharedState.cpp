/*
 * Tracks the last constructed SharedState; its destructor clears the pointer only when no later
 * one replaced it.
 */
#include "services/SharedState.h"

namespace {
SharedState*& theState()
{
    static SharedState* state = nullptr;
    return state;
}
} // namespace

SharedState* SharedState::current()
{
    return theState();
}

SharedState::SharedState()
{
    theState() = this;
}

SharedState::~SharedState()
{
    if (theState() == this) theState() = nullptr;
}
