#pragma once

// What the text storage tests share: a document to own storages, a sample
// generator whose text the tests set, and archiving through the model's
// coders.

#include "DocumentTestSupport.h"

#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "DocumentModel/KPLTextAttachmentStyle/KPLTextAttachmentStyle.h"

#include <functional>

namespace storagetests {

// The generator's text ("12" until changed; null makes it answer no text)
// and the handler calls it heard.
struct GeneratorState
{
    QString text = QStringLiteral("12");
    bool answerNothing = false;
    QStringList calls;
};
GeneratorState &generator();

// A document (of the test domain) and a storage owned by a content of its
// model, so style changes reach the storage.
struct OwnedStorage
{
    std::unique_ptr<coretests::TestDomainScope> scope;
    VRNDocumentPtr document;
    KPLObjectPtr owner;
    VRNTextStoragePtr storage;
};
OwnedStorage ownedStorage(const QString &text);

// A new text replacement style of the sample generator.
KPLGenericStylePtr generatorStyle(const KPLObjectPtr &model);

QByteArray archive(const platform::ObjectPtr &root);
platform::ObjectPtr unarchive(const QByteArray &data, const platform::ObjectPtr &document,
                              platform::Error *error = nullptr);

} // namespace storagetests
