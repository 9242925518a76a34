#pragma once

// A message to change-propagation receivers, handed to a std::function
// parameter by reference: the std::function then holds a single pointer,
// which it keeps inside itself, where a lambda with more captures is copied
// to the heap. Moving pages sends thousands of messages in one step.
// The result must not outlive the call it is passed to.
template <typename F> auto kplSendByReference(const F &send)
{
    return [&send](auto &receiver) { send(receiver); };
}
