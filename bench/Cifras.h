#pragma once

// What the benchmarks that time other programs share: a command line for execv, a monotonic
// clock, the median of runs and a percentile of samples.

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <ctime>
#include <vector>

namespace banco
{

/// A command line as execv takes it: its arguments in the file system's encoding, ended by a
/// null pointer, valid while the object lives (made before fork, so the child only reads it).
class LineaDeOrden
{
public:
    explicit LineaDeOrden(const QStringList &argumentos)
    {
        for (const QString &a : argumentos)
            m_textos.push_back(QFile::encodeName(a));
        for (QByteArray &t : m_textos)
            m_punteros.push_back(t.data());
        m_punteros.push_back(nullptr);
    }
    char *const *argv() const { return m_punteros.data(); }

private:
    std::vector<QByteArray> m_textos;
    std::vector<char *> m_punteros;
};

/// Seconds on the monotonic clock.
inline double ahora()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

/// The median of `v`; 0 when it is empty.
inline double mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}

/// The value under which `fraccion` (0 to 1) of `v` lie: the sample at that rank, taken from
/// below; 0 when `v` is empty.
inline double percentil(std::vector<double> v, double fraccion)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto i = std::size_t(std::max(0.0, fraccion * double(v.size()) - 1));
    return v[std::min(i, v.size() - 1)];
}

} // namespace banco
