#pragma once

#include <memory>

class KPLGenericStyle;
using KPLGenericStylePtr = std::shared_ptr<KPLGenericStyle>;

// Adopted by every object that uses styles and can put one in the place of
// another. Consent is asked up the chain of users: a style that adopts it
// answers allowSilentReplacementOfStyle with its own allowSilentReplacement.
class KPLGenericStyleUsageProtocol
{
public:
    virtual ~KPLGenericStyleUsageProtocol() = default;
    // Whether the style may be replaced without asking the user.
    virtual bool allowSilentReplacementOfStyle(KPLGenericStyle *style) = 0;
    // Whether the user holds the first style in a place where the second fits.
    virtual bool shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement) = 0;
    // Puts the second style wherever the first one is used.
    virtual void replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement) = 0;
};
