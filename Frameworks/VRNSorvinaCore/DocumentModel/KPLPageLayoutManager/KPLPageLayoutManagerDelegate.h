#pragma once

class KPLObject;

// Told about the page transactions and every finished edit of a page
// sequence (the model root of the document).
class KPLPageLayoutManagerDelegate
{
public:
    virtual ~KPLPageLayoutManagerDelegate() = default;
    virtual void pageLayoutManagerWillStartPageTransaction(KPLObject *manager) = 0;
    virtual void pageLayoutManagerDidEndPageTransaction(KPLObject *manager) = 0;
    virtual void pageLayoutManagerDidAbortPageTransaction(KPLObject *manager) = 0;
    // The manager's edit flags of the finished edit are still readable.
    virtual void pageLayoutManagerDidChange(KPLObject *manager) = 0;
};
