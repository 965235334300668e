#include "geometry/EarClipping.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace q3 {
namespace {

constexpr TQ3Uns32 kNil = UINT32_MAX;

// Counter-clockwise triangle; points on its edges count as inside.
bool PointInTriangle(const Point2& p, const Point2& a, const Point2& b, const Point2& c) {
    return Cross2(a, b, p) >= 0 && Cross2(b, c, p) >= 0 && Cross2(c, a, p) >= 0;
}

// Either winding; points on its edges count as inside.
bool PointInAnyTriangle(const Point2& p, const Point2& a, const Point2& b, const Point2& c) {
    double d1 = Cross2(a, b, p), d2 = Cross2(b, c, p), d3 = Cross2(c, a, p);
    bool negative = d1 < 0 || d2 < 0 || d3 < 0, positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// The polygon as a doubly linked ring of corners; a vertex bridged to
// appears once per visit, each a corner of its own.
struct Ring {
    struct Node {
        TQ3Uns32 index;
        TQ3Uns32 loop;  // 0 the outline, k the k-th hole
        TQ3Uns32 prev, next;
    };
    const std::vector<Point2>& pts;
    std::vector<Node> nodes;

    const Point2& At(TQ3Uns32 n) const { return pts[nodes[n].index]; }
    TQ3Uns32 Prev(TQ3Uns32 n) const { return nodes[n].prev; }
    TQ3Uns32 Next(TQ3Uns32 n) const { return nodes[n].next; }

    TQ3Uns32 AddLoop(const Contour& contour, TQ3Uns32 loop) {
        const TQ3Uns32 first = static_cast<TQ3Uns32>(nodes.size()), n = static_cast<TQ3Uns32>(contour.size());
        for (TQ3Uns32 k = 0; k < n; ++k)
            nodes.push_back({contour[k], loop, first + (k + n - 1) % n, first + (k + 1) % n});
        return first;
    }

    TQ3Uns32 Copy(TQ3Uns32 n) {
        nodes.push_back({nodes[n].index, nodes[n].loop, kNil, kNil});
        return static_cast<TQ3Uns32>(nodes.size() - 1);
    }

    // Whether the direction from corner a to point b lies in a's inside angle.
    bool LocallyInside(TQ3Uns32 a, const Point2& b) const {
        const Point2 &pa = At(a), &prev = At(Prev(a)), &next = At(Next(a));
        if (Cross2(prev, pa, next) > 0) return Cross2(pa, next, b) >= 0 && Cross2(pa, b, prev) >= 0;
        return Cross2(pa, prev, b) <= 0 || Cross2(pa, b, next) <= 0;
    }

    void Unlink(TQ3Uns32 n) {
        Node& node = nodes[n];
        nodes[node.prev].next = node.next;
        nodes[node.next].prev = node.prev;
    }
};

// A uniform grid over a box; each cell lists the items (edges or points)
// whose boxes reach into it. Cells are sized to hold a few items each on
// even spreads, coarser when long edges would fill too many.
class CellGrid {
public:
    // cells: how many cells to aim at per item.
    CellGrid(double minX, double minY, double maxX, double maxY, const std::vector<std::array<Point2, 2>>& spans,
             double cells = 1)
        : minX_(minX), minY_(minY) {
        const double w = maxX - minX, h = maxY - minY;
        const double n = static_cast<double>(std::max<size_t>(spans.size(), 1));
        double cell = w > 0 && h > 0 ? std::sqrt(w * h / (cells * n)) : std::max(w, h) / (cells * n);
        if (!(cell > 0)) cell = 1;
        for (;;) {
            cell_ = cell;
            cols_ = Extent(w), rows_ = Extent(h);
            uint64_t entries = 0;
            for (const auto& s : spans) entries += CellsOver(s[0], s[1]);
            if (uint64_t(cols_) * rows_ <= 4 * uint64_t(n) + 16 && entries <= 16 * uint64_t(n) + 64) break;
            cell *= 2;
        }
        head_.assign(size_t(cols_) * rows_, kNil);
    }

    int Col(double x) const { return Clamp((x - minX_) / cell_, cols_); }
    int Row(double y) const { return Clamp((y - minY_) / cell_, rows_); }
    int Cols() const { return cols_; }
    double CellSize() const { return cell_; }
    double ColRight(int col) const { return minX_ + (col + 1) * cell_; }

    void Add(TQ3Uns32 item, const Point2& a, const Point2& b) {
        for (int r = Row(std::min(a.y, b.y)); r <= Row(std::max(a.y, b.y)); ++r)
            for (int c = Col(std::min(a.x, b.x)); c <= Col(std::max(a.x, b.x)); ++c) {
                TQ3Uns32& head = head_[size_t(r) * cols_ + c];
                entries_.push_back({item, head});
                head = static_cast<TQ3Uns32>(entries_.size() - 1);
            }
    }

    // Visits the items of one cell; visit answers false to stop.
    template <typename Visit>
    bool Each(int col, int row, Visit visit) const {
        for (TQ3Uns32 e = head_[size_t(row) * cols_ + col]; e != kNil; e = entries_[e].next)
            if (!visit(entries_[e].item)) return false;
        return true;
    }

    size_t Cells() const { return size_t(cols_) * rows_; }
    size_t CellOf(const Point2& p) const { return size_t(Row(p.y)) * cols_ + Col(p.x); }

    // Visits the items of the cells a triangle reaches into.
    template <typename Visit>
    bool EachNear(const Point2& a, const Point2& b, const Point2& c, Visit visit) const {
        return EachCellNear(a, b, c, [&](int col, int row) { return Each(col, row, visit); });
    }

    // Visits the cells a triangle reaches into, band by band, so a long
    // thin triangle costs its length, not its box.
    template <typename Visit>
    bool EachCellNear(const Point2& a, const Point2& b, const Point2& c, Visit visit) const {
        const Point2* corners[3] = {&a, &b, &c};
        const double low = std::min({a.y, b.y, c.y}), high = std::max({a.y, b.y, c.y});
        const double slack = 1e-9 * cell_;
        for (int r = Row(low), last = Row(high); r <= last; ++r) {
            const double y0 = std::max(low, minY_ + r * cell_) - slack, y1 = std::min(high, minY_ + (r + 1) * cell_) + slack;
            double x0 = INFINITY, x1 = -INFINITY;
            for (int k = 0; k < 3; ++k) {
                const Point2 &p = *corners[k], &q = *corners[(k + 1) % 3];
                if (p.y >= y0 && p.y <= y1) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
                if (p.y == q.y) continue;
                for (double y : {y0, y1})
                    if ((p.y - y) * (q.y - y) <= 0) {
                        const double x = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
                        x0 = std::min(x0, x), x1 = std::max(x1, x);
                    }
            }
            if (!(x0 <= x1)) continue;
            for (int col = Col(x0 - slack), end = Col(x1 + slack); col <= end; ++col)
                if (!visit(col, r)) return false;
        }
        return true;
    }

private:
    struct Entry {
        TQ3Uns32 item, next;
    };
    static int Clamp(double cell, int count) {
        if (!(cell > 0)) return 0;
        return cell >= count - 1 ? count - 1 : static_cast<int>(cell);
    }
    int Extent(double size) const {
        double cells = std::floor(size / cell_) + 1;
        return cells > 65536 ? 65536 : static_cast<int>(cells);
    }
    uint64_t CellsOver(const Point2& a, const Point2& b) const {
        return uint64_t(Col(std::max(a.x, b.x)) - Col(std::min(a.x, b.x)) + 1) *
               uint64_t(Row(std::max(a.y, b.y)) - Row(std::min(a.y, b.y)) + 1);
    }

    double minX_, minY_, cell_ = 1;
    int cols_ = 1, rows_ = 1;
    std::vector<TQ3Uns32> head_;
    std::vector<Entry> entries_;
};

// Joins the holes into the outline's ring, right to left. Every edge of the
// ring is a record (from, to) in the grid; splicing a bridge re-points the
// two records it cuts and adds the bridge's two sides.
class HoleBridger {
public:
    HoleBridger(Ring& ring, size_t loops) : ring_(ring), merged_(loops, false) { merged_[0] = true; }

    void Run(std::vector<TQ3Uns32> holeStarts) {
        double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        for (TQ3Uns32 n = 0; n < ring_.nodes.size(); ++n) {
            const Point2& p = ring_.At(n);
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        std::vector<std::array<Point2, 2>> spans;
        for (TQ3Uns32 n = 0; n < ring_.nodes.size(); ++n) spans.push_back({ring_.At(n), ring_.At(ring_.Next(n))});
        grid_.emplace(minX, minY, maxX, maxY, spans);
        for (TQ3Uns32 n = 0; n < ring_.nodes.size(); ++n) AddEdge(n, ring_.Next(n));

        // Each hole's rightmost corner, holes taken from the right.
        std::vector<TQ3Uns32> rightmost;
        for (TQ3Uns32 start : holeStarts) {
            TQ3Uns32 best = start;
            for (TQ3Uns32 n = ring_.Next(start); n != start; n = ring_.Next(n))
                if (ring_.At(n).x > ring_.At(best).x) best = n;
            rightmost.push_back(best);
        }
        std::sort(rightmost.begin(), rightmost.end(),
                  [&](TQ3Uns32 a, TQ3Uns32 b) { return ring_.At(a).x > ring_.At(b).x; });
        for (TQ3Uns32 m : rightmost) {
            TQ3Uns32 bridge = FindBridge(m);
            // A hole the ray finds no way out of (outside its outline) stays
            // filled rather than torn into the ring.
            if (bridge != kNil) Splice(bridge, m);
        }
    }

private:
    struct Edge {
        TQ3Uns32 from, to;
    };

    void AddEdge(TQ3Uns32 from, TQ3Uns32 to) {
        const TQ3Uns32 id = static_cast<TQ3Uns32>(edges_.size());
        edges_.push_back({from, to});
        if (out_.size() <= from) out_.resize(from + 1, kNil);
        out_[from] = id;
        grid_->Add(id, ring_.At(from), ring_.At(to));
    }

    // The corner a bridge from hole corner m may reach (Eberly's rule): the
    // edge a ray to the right meets first, then among the corners inside
    // the triangle of m, the hit and that edge's right end, the one at the
    // least angle to the ray.
    TQ3Uns32 FindBridge(TQ3Uns32 m) {
        const Point2 pm = ring_.At(m);
        double hitX = INFINITY;
        TQ3Uns32 hit = kNil, touch = kNil;
        const int row = grid_->Row(pm.y);
        for (int col = grid_->Col(pm.x); col < grid_->Cols() && touch == kNil; ++col) {
            grid_->Each(col, row, [&](TQ3Uns32 e) {
                const Edge& edge = edges_[e];
                if (!merged_[ring_.nodes[edge.from].loop]) return true;
                const Point2 &f = ring_.At(edge.from), &t = ring_.At(edge.to);
                // Only edges rising across the ray face it from inside.
                if (!(f.y <= pm.y && pm.y <= t.y && f.y < t.y)) return true;
                const double x = f.x + (pm.y - f.y) * (t.x - f.x) / (t.y - f.y);
                if (x < pm.x || x >= hitX) return true;
                hitX = x;
                hit = e;
                if (x == pm.x) {
                    if (Same(f, pm)) touch = edge.from;
                    else if (Same(t, pm)) touch = edge.to;
                }
                return touch == kNil;
            });
            if (hit != kNil && hitX <= grid_->ColRight(col)) break;
        }
        if (touch != kNil) return touch;
        if (hit == kNil) return kNil;
        // The edge's right end; of two ends above each other, the nearer.
        const Edge& edge = edges_[hit];
        const Point2 &f = ring_.At(edge.from), &t = ring_.At(edge.to);
        TQ3Uns32 best = f.x != t.x ? (f.x > t.x ? edge.from : edge.to)
                                   : (std::fabs(f.y - pm.y) < std::fabs(t.y - pm.y) ? edge.from : edge.to);
        const Point2 pp = ring_.At(best), pi{hitX, pm.y};
        double tanMin = INFINITY;
        grid_->EachNear(pm, pi, pp, [&](TQ3Uns32 e) {
            const TQ3Uns32 n = edges_[e].from;
            if (!merged_[ring_.nodes[n].loop]) return true;
            const Point2& p = ring_.At(n);
            if (!(pm.x < p.x && p.x <= pp.x) || !PointInAnyTriangle(p, pm, pi, pp)) return true;
            const double tan = std::fabs(pm.y - p.y) / (p.x - pm.x);
            if (ring_.LocallyInside(n, pm) && (tan < tanMin || (tan == tanMin && p.x < ring_.At(best).x))) {
                best = n;
                tanMin = tan;
            }
            return true;
        });
        return best;
    }

    // Ring: ... a -> m -> (around the hole) -> m' -> a' -> (a's old next) ...
    void Splice(TQ3Uns32 a, TQ3Uns32 m) {
        const TQ3Uns32 a2 = ring_.Copy(a), m2 = ring_.Copy(m);
        const TQ3Uns32 an = ring_.Next(a), mp = ring_.Prev(m);
        auto& nodes = ring_.nodes;
        nodes[a].next = m, nodes[m].prev = a;
        nodes[mp].next = m2, nodes[m2].prev = mp;
        nodes[m2].next = a2, nodes[a2].prev = m2;
        nodes[a2].next = an, nodes[an].prev = a2;
        // a -> an is now a2 -> an, and mp -> m is mp -> m2: same places.
        out_.resize(nodes.size(), kNil);
        const TQ3Uns32 cut = out_[a];
        edges_[cut].from = a2;
        out_[a2] = cut;
        edges_[out_[mp]].to = m2;
        AddEdge(a, m);
        AddEdge(m2, a2);
        merged_[nodes[m].loop] = true;
    }

    Ring& ring_;
    std::vector<bool> merged_;
    std::vector<Edge> edges_;
    std::vector<TQ3Uns32> out_;  // each corner's edge to its next
    std::optional<CellGrid> grid_;
};

// Cuts the ring's ears; each test looks only at the corners in the cells
// its triangle reaches into.
class EarCutter {
public:
    // start: a corner on the ring (the ring may start elsewhere once
    // repeated corners are dropped).
    EarCutter(Ring& ring, TQ3Uns32 start) : ring_(ring), start_(start) {
        DropRepeats();
        double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        std::vector<std::array<Point2, 2>> spans;
        TQ3Uns32 n = start_;
        do {
            const Point2& p = ring_.At(n);
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            spans.push_back({p, p});
            n = ring_.Next(n);
        } while (n != start_);
        count_ = total_ = spans.size();
        live_ = start_;
        span_ = std::max(maxX - minX, maxY - minY);
        grid_.emplace(minX, minY, maxX, maxY, spans, 4);
        // Each cell's corners side by side, their places kept with them:
        // the tests walk memory in order.
        first_.assign(grid_->Cells() + 1, 0);
        n = start_;
        do {
            ++first_[grid_->CellOf(ring_.At(n)) + 1];
            n = ring_.Next(n);
        } while (n != start_);
        for (size_t c = 1; c < first_.size(); ++c) first_[c] += first_[c - 1];
        corners_.resize(count_);
        end_.assign(first_.begin(), first_.end() - 1);
        place_.assign(ring_.nodes.size(), kNil);
        n = start_;
        do {
            const TQ3Uns32 k = end_[grid_->CellOf(ring_.At(n))]++;
            corners_[k] = {ring_.At(n), n};
            place_[n] = k;
            n = ring_.Next(n);
        } while (n != start_);
        // Corners off the ring (of holes left unbridged) count as cut.
        cut_.assign(ring_.nodes.size(), 1);
        n = start_;
        do {
            cut_[n] = 0;
            n = ring_.Next(n);
        } while (n != start_);
    }

    // Ears are taken short first: corners wait while their triangle has a
    // side longer than the reach, which doubles whenever no corner is left
    // to try, and within a reach the shortest ear goes first. A corner is
    // tried again when a neighbour is cut (its triangle changed) and, if it
    // turns left but was too long or held a corner, when the reach grows.
    // Shortest first matters where a corridor between two straight rows of
    // corners is eaten from its end: the two ears there alternate, where
    // the latest corner first would fan from one of them across the whole
    // corridor (long thin triangles, costly to test, poor to draw).
    void Cut(std::vector<std::array<TQ3Uns32, 3>>& out) {
        struct Try {
            double size;
            TQ3Uns32 corner;
            bool operator<(const Try& other) const { return size > other.size; }  // a min-heap
        };
        std::vector<Try> ready;
        std::vector<TQ3Uns32> waiting;
        auto push = [&](TQ3Uns32 k) {
            ready.push_back({Size(k), k});
            std::push_heap(ready.begin(), ready.end());
        };
        std::vector<bool> queued(ring_.nodes.size(), true);
        TQ3Uns32 n = start_;
        do {
            ready.push_back({Size(n), n});
            n = ring_.Next(n);
        } while (n != start_);
        std::make_heap(ready.begin(), ready.end());
        auto enqueue = [&](TQ3Uns32 k) {
            if (!queued[k]) queued[k] = true, push(k);
        };
        double reach = 4 * grid_->CellSize();
        bool cutThisRound = false;
        size_t stuckWork = 0;
        bool bulk = false;
        while (count_ >= 3) {
            if (bulk) {
                CutAnyway(out, true);
                continue;
            }
            if (ready.empty()) {
                // Everyone waits: widen the reach; at full reach, a round
                // without a cut (self-touching or collinear input) cuts the
                // most convex corner anyway, keeping its triangle only when
                // it has area, so the loop always ends.
                if (reach < span_) reach *= 2;
                else if (!cutThisRound) {
                    // A ring stuck over and over (edges crossing everywhere,
                    // where no cut is faithful and every test is costly)
                    // is finished by cutting every other convex corner a
                    // pass, untested, once the one-at-a-time cuts have cost
                    // a few passes over it.
                    bulk = stuckWork > 4 * total_ + 1024;
                    stuckWork += count_;
                    for (TQ3Uns32 k : CutAnyway(out, bulk)) enqueue(k);
                }
                cutThisRound = false;
                // Rounds at full reach retry every waiting corner: their
                // count goes into the same budget.
                if (reach >= span_) stuckWork += waiting.size();
                for (TQ3Uns32 k : waiting)
                    if (!cut_[k]) enqueue(k);
                waiting.clear();
                continue;
            }
            std::pop_heap(ready.begin(), ready.end());
            const Try top = ready.back();
            ready.pop_back();
            const TQ3Uns32 ear = top.corner;
            if (cut_[ear]) {
                queued[ear] = false;
                continue;
            }
            // Its triangle grew while it was queued (a neighbour was cut):
            // back in line at its new size.
            if (const double size = Size(ear); size > top.size) {
                ready.push_back({size, ear});
                std::push_heap(ready.begin(), ready.end());
                continue;
            }
            queued[ear] = false;
            const TQ3Uns32 prev = ring_.Prev(ear), next = ring_.Next(ear);
            // A corner that does not turn left can only change when a
            // neighbour is cut, which queues it again: it does not wait.
            if (Cross2(ring_.At(prev), ring_.At(ear), ring_.At(next)) <= 0) continue;
            if (Within(prev, ear, next, reach) && IsEar(ear)) {
                out.push_back({ring_.nodes[prev].index, ring_.nodes[ear].index, ring_.nodes[next].index});
                Remove(ear);
                cutThisRound = true;
                enqueue(prev);
                enqueue(next);
            } else {
                waiting.push_back(ear);
            }
        }
    }

private:
    // A corner on the same point as the next one (a bridge to a corner a
    // hole touches) bounds nothing: it is left out.
    void DropRepeats() {
        std::vector<TQ3Uns32> order;
        TQ3Uns32 n = start_;
        do {
            order.push_back(n);
            n = ring_.Next(n);
        } while (n != start_);
        size_t count = order.size();
        std::vector<bool> dropped(ring_.nodes.size(), false);
        for (TQ3Uns32 k : order) {
            if (dropped[k]) continue;
            for (TQ3Uns32 next = ring_.Next(k); count > 3 && next != k && Same(ring_.At(k), ring_.At(next));
                 next = ring_.Next(k)) {
                if (next == start_) start_ = k;
                ring_.Unlink(next);
                dropped[next] = true;
                --count;
            }
        }
    }

    bool Within(TQ3Uns32 a, TQ3Uns32 b, TQ3Uns32 c, double reach) const {
        if (reach >= span_) return true;
        auto far = [&](TQ3Uns32 p, TQ3Uns32 q) {
            const Point2 &u = ring_.At(p), &v = ring_.At(q);
            return std::fabs(u.x - v.x) > reach || std::fabs(u.y - v.y) > reach;
        };
        return !far(a, b) && !far(b, c) && !far(c, a);
    }

    // The size Within measures of a corner's triangle: its sides' largest
    // extent along an axis.
    double Size(TQ3Uns32 b) const {
        const TQ3Uns32 a = ring_.Prev(b), c = ring_.Next(b);
        auto extent = [&](TQ3Uns32 p, TQ3Uns32 q) {
            const Point2 &u = ring_.At(p), &v = ring_.At(q);
            return std::max(std::fabs(u.x - v.x), std::fabs(u.y - v.y));
        };
        return std::max({extent(a, b), extent(b, c), extent(c, a)});
    }

    // Cuts the ring's most convex corner, or with bulk every other corner
    // that turns left (the most convex when none does), keeping triangles
    // only where they have area. Answers the corners beside the cuts.
    std::vector<TQ3Uns32> CutAnyway(std::vector<std::array<TQ3Uns32, 3>>& out, bool bulk) {
        auto turn = [&](TQ3Uns32 k) { return Cross2(ring_.At(ring_.Prev(k)), ring_.At(k), ring_.At(ring_.Next(k))); };
        auto cut = [&](TQ3Uns32 k, std::vector<TQ3Uns32>& beside) {
            if (turn(k) > 0)
                out.push_back({ring_.nodes[ring_.Prev(k)].index, ring_.nodes[k].index, ring_.nodes[ring_.Next(k)].index});
            beside.push_back(ring_.Prev(k));
            beside.push_back(ring_.Next(k));
            Remove(k);
        };
        std::vector<TQ3Uns32> beside;
        const TQ3Uns32 first = live_;
        if (bulk) {
            std::vector<TQ3Uns32> convex;
            TQ3Uns32 k = first;
            do {
                if (turn(k) > 0) convex.push_back(k);
                k = ring_.Next(k);
            } while (k != first);
            TQ3Uns32 last = kNil;
            for (TQ3Uns32 c : convex) {
                if (count_ < 3) break;
                if (ring_.Prev(c) == last) continue;
                cut(c, beside);
                last = ring_.Next(c) == c ? kNil : c;
            }
            if (!convex.empty()) return beside;
        }
        TQ3Uns32 best = first, k = first;
        double bestTurn = -INFINITY;
        do {
            const double t = turn(k);
            if (t > bestTurn) bestTurn = t, best = k;
            k = ring_.Next(k);
        } while (k != first);
        cut(best, beside);
        return beside;
    }

    void Remove(TQ3Uns32 n) {
        ring_.Unlink(n);
        cut_[n] = 1;
        // Out of its cell (the cell's last live corner takes its place), so
        // tests look only at live corners, fewer as the ring shrinks.
        const TQ3Uns32 last = --end_[grid_->CellOf(ring_.At(n))], k = place_[n];
        std::swap(corners_[k], corners_[last]);
        place_[corners_[k].node] = k;
        place_[n] = last;
        --count_;
        live_ = ring_.Next(n);
    }

    // A convex corner whose triangle holds no other corner of the ring
    // (corners at its own three places aside).
    bool IsEar(TQ3Uns32 ear) const {
        const TQ3Uns32 ia = ring_.Prev(ear), ic = ring_.Next(ear);
        const Point2 &a = ring_.At(ia), &b = ring_.At(ear), &c = ring_.At(ic);
        if (Cross2(a, b, c) <= 0) return false;
        return grid_->EachCellNear(a, b, c, [&](int col, int row) {
            const size_t cell = size_t(row) * grid_->Cols() + col;
            for (TQ3Uns32 k = first_[cell]; k < end_[cell]; ++k) {
                const Corner& corner = corners_[k];
                const Point2& p = corner.at;
                if (PointInTriangle(p, a, b, c) && !Same(p, a) && !Same(p, b) && !Same(p, c) &&
                    corner.node != ia && corner.node != ear && corner.node != ic)
                    return false;
            }
            return true;
        });
    }

    Ring& ring_;
    TQ3Uns32 start_;
    size_t count_ = 0, total_ = 0;
    TQ3Uns32 live_ = 0;  // a corner still on the ring
    double span_ = 0;  // the ring's box's larger side: every ear is within it
    struct Corner {
        Point2 at;
        TQ3Uns32 node;
    };
    std::optional<CellGrid> grid_;
    std::vector<TQ3Uns32> first_;  // each cell's first corner
    std::vector<TQ3Uns32> end_;    // and the end of its live ones
    std::vector<Corner> corners_;
    std::vector<TQ3Uns32> place_;  // each live corner's place in corners_
    std::vector<uint8_t> cut_;
};

}  // namespace

void ClipEars(const std::vector<Point2>& pts, const Contour& outline, const std::vector<const Contour*>& holes,
              std::vector<std::array<TQ3Uns32, 3>>& out) {
    if (outline.size() < 3) return;
    Ring ring{pts, {}};
    const TQ3Uns32 start = ring.AddLoop(outline, 0);
    std::vector<TQ3Uns32> holeStarts;
    for (const Contour* hole : holes)
        if (hole->size() >= 3) holeStarts.push_back(ring.AddLoop(*hole, static_cast<TQ3Uns32>(holeStarts.size() + 1)));
    if (!holeStarts.empty()) HoleBridger(ring, holeStarts.size() + 1).Run(std::move(holeStarts));
    EarCutter(ring, start).Cut(out);
}

}  // namespace q3
