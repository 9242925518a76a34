#pragma once

#include "AppKit/Network/VRNFormPost.h"

// The program's network code lives in a module of its own beside VRNAppKit
// (Frameworks/VRNNetworkModule), loaded with the first form posted: Qt's
// network library and what it brings (Kerberos, the proxy resolver) are then
// mapped only by processes that post.

// Posts body to url and waits for the reply or the time limit
// (milliseconds), filling reply; url was checked by the caller. Runs its own
// event loop.
using VRNNetworkModulePostFunction = void (*)(const QUrl &url, const QString &userAgent,
                                              const QString &boundary, const QByteArray &body,
                                              int timeoutMs, VRNFormPost::Reply &reply);

// The name under which the module exports its VRNNetworkModulePostFunction.
#define VRN_NETWORK_MODULE_POST_FUNCTION "VRNNetworkModulePost"
