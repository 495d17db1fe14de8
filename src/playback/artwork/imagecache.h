#pragma once

// A memory cache of decoded images by key, bounded both in entries and in total cost; the
// least recently used entries leave first. Not thread-safe.

#include <QHash>
#include <QImage>
#include <QString>
#include <list>

class ImageCache {
public:
    ImageCache(int maxCount, qsizetype maxCost) : m_maxCount(maxCount), m_maxCost(maxCost) {}

    // Counts as a use.
    const QImage *find(const QString &key) {
        const auto it = m_entries.find(key);
        if (it == m_entries.end()) return nullptr;
        m_order.splice(m_order.begin(), m_order, it->position);
        return &it->image;
    }

    // An entry dearer than the whole cache is not kept (and evicts nothing).
    void insert(const QString &key, const QImage &image, qsizetype cost) {
        if (cost > m_maxCost || m_maxCount <= 0) return;
        remove(key);
        m_order.push_front(key);
        m_entries.insert(key, Entry{image, cost, m_order.begin()});
        m_cost += cost;
        while (m_entries.size() > m_maxCount || m_cost > m_maxCost)
            remove(m_order.back());
    }

    void remove(const QString &key) {
        const auto it = m_entries.find(key);
        if (it == m_entries.end()) return;
        m_cost -= it->cost;
        m_order.erase(it->position);
        m_entries.erase(it);
    }

    bool contains(const QString &key) const { return m_entries.contains(key); }
    qsizetype count() const { return m_entries.size(); }
    qsizetype totalCost() const { return m_cost; }

private:
    struct Entry {
        QImage image;
        qsizetype cost = 0;
        std::list<QString>::iterator position;
    };

    int m_maxCount;
    qsizetype m_maxCost;
    qsizetype m_cost = 0;
    std::list<QString> m_order; // most recently used first
    QHash<QString, Entry> m_entries;
};
