#pragma once

#include "Foundation/Coding.h"
#include "Runtime/Object.h"

#include <QDateTime>
#include <QVariant>

#include <memory>

// Small archivable classes shared by the archiving tests.
namespace archivetest {

// A node of a graph: children are owned (claimed while decoding), the parent
// and the friend are back links (weak), so graphs with cycles free themselves.
class Node : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(Node, platform::Object)
    QString name;
    QList<std::shared_ptr<Node>> children;
    std::weak_ptr<Node> parent;
    std::weak_ptr<Node> friendNode;
    int initCalls = 0;
    // Nodes alive in the process, so tests see graphs that were never freed.
    static inline int liveCount = 0;

    Node() { ++liveCount; }
    ~Node() override { --liveCount; }
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    static std::shared_ptr<Node> make(const QString &name);
    void addChild(const std::shared_ptr<Node> &child);

    void init() override;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
};

class SpecialNode : public Node
{
    PLATFORM_OBJECT(SpecialNode, Node)
    qint64 weight = 0;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
};

// One field of every kind the coder has.
class Values : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(Values, platform::Object)
    bool flag = false;
    qint32 small = 0;
    qint64 big = 0;
    double real = 0;
    float single = 0;
    QString text;
    QString nullText;
    QByteArray bytes;
    QDateTime date;
    QVariantList list;
    QVariantMap map;
    QString dollar; // stored under a key that begins with '$'
    platform::ObjectPtr object;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
};

// An object class that does not implement coding.
class Uncodable : public platform::Object
{
    PLATFORM_OBJECT(Uncodable, platform::Object)
};

} // namespace archivetest
