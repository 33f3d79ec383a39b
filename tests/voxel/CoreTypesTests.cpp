/*
 * Checks the value types and containers that the voxel code is built on, each by itself and
 * without an engine or a world. The Voxel and Vector3i tests are mostly tables of inputs with
 * exact results, including NaN, infinities and the int limits. The pool and queue tests instead
 * depend on call order: each step checks the state left by the one before, so their lines can't be
 * reordered freely.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <stdexcept>
#include <unordered_set>

#include "voxel/streaming/ChunkQueue.h"
#include "voxel/storage/ObjectPool.h"
#include "voxel/storage/Vector3i.h"
#include "voxel/storage/Voxel.h"

namespace VoxelEngine {
namespace {

// [SECTION] Voxel

TEST(Voxel, QuantisesDensityToByte) {
  // byte = trunc(clamp(d, -8, 8) * 15.9375 + 127.5)
  struct Case {
    float density;
    int byte;
    bool solid;
  };
  // Two rows worked through: 1.0 gives 15.9375 + 127.5 = 143.4375, so 143; 0.0314 gives just over
  // 128, the lowest solid byte, while 0.0 stops at 127 and is not solid. NaN needs a defined
  // result of its own, because converting it to an integer is undefined in C++.
  const Case cases[] = {
      {-8.0f, 0, false},   {0.0f, 127, false},  {0.0314f, 128, true}, {1.0f, 143, true},
      {-1.0f, 111, false}, {8.0f, 255, true},   {100.0f, 255, true},  {-100.0f, 0, false},
      {0.5f, 135, true},   {-0.5f, 119, false}, {NAN, 0, false},      {INFINITY, 255, true},
  };
  for (const Case& c : cases) {
    const Voxel v(c.density);
    EXPECT_EQ(v._densityByte, c.byte) << c.density;
    EXPECT_EQ(v.IsSolid(), c.solid) << c.density;
    // The setter must quantise exactly as the constructor does.
    Voxel w;
    w.density(c.density);
    EXPECT_EQ(w._densityByte, c.byte) << c.density;
  }
  // The same bytes as densities 1 and -1 in the table above.
  EXPECT_EQ(Voxel::Solid._densityByte, 143);
  EXPECT_EQ(Voxel::Empty._densityByte, 111);
}

TEST(Voxel, ReadsDensityBack) {
  // (byte - 127.5) * 0.062745101749897
  EXPECT_EQ(Voxel::FromByte(0).density(), -8.0f);
  EXPECT_EQ(Voxel::FromByte(255).density(), 8.0f);
  EXPECT_NEAR(Voxel::FromByte(127).density(), -0.0314f, 1e-4f);
  EXPECT_NEAR(Voxel::FromByte(128).density(), 0.0314f, 1e-4f);
  // Quantising loses precision: 0.5 is stored as byte 135, and 7.5 steps of about 0.0627 read back
  // as 0.4706.
  EXPECT_NEAR(Voxel(0.5f).density(), 0.4706f, 1e-4f);
  EXPECT_NEAR(Voxel(-0.5f).density(), -0.5333f, 1e-4f);
  EXPECT_EQ(Voxel(100.0f).density(), 8.0f);
  EXPECT_EQ(Voxel(-100.0f).density(), -8.0f);
  // Truncation: a byte's density quantises back to the byte or the one below, never above;
  // solid exactly when the density read back is positive.
  for (int b = 0; b < 256; ++b) {
    const Voxel v = Voxel::FromByte(static_cast<std::uint8_t>(b));
    // The product can round to just under the whole number b, and truncation then yields b - 1.
    const int back = Voxel(v.density())._densityByte;
    EXPECT_TRUE(back == b || back == b - 1) << b;
    EXPECT_EQ(v.IsSolid(), v.density() > 0.0f);
  }
}

// [SECTION] Vector3i

TEST(Vector3i, ConstantsAndDirections) {
  EXPECT_EQ(Vector3i::zero, Vector3i(0, 0, 0));
  EXPECT_EQ(Vector3i::one, Vector3i(1, 1, 1));
  EXPECT_EQ(Vector3i(3, 4), Vector3i(3, 4, 0));
  const Vector3i order[6] = {Vector3i::left, Vector3i::right, Vector3i::down,
                             Vector3i::up,   Vector3i::back,  Vector3i::forward};
  // Compared index by index, so reordering the table fails even when it still holds the same six
  // vectors.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Vector3i::directions[static_cast<std::size_t>(i)], order[i]);
  EXPECT_EQ(Vector3i::forward, Vector3i(0, 0, 1));
  EXPECT_EQ(Vector3i::down, Vector3i(0, -1, 0));
}

// Ties go to the even neighbour, so 2.5 becomes 2 but 3.5 becomes 4. Values beyond the int range
// saturate at its ends, and NaN becomes 0.
TEST(Vector3i, RoundsFloatVectorHalfToEven) {
  EXPECT_EQ(Vector3i(pl::Vec3(2.5f, -2.5f, 3.5f)), Vector3i(2, -2, 4));
  EXPECT_EQ(Vector3i(pl::Vec3(0.49f, -0.51f, 1e12f)), Vector3i(0, -1, INT_MAX));
  EXPECT_EQ(Vector3i(pl::Vec3(NAN, -1e12f, 7.0f)), Vector3i(0, INT_MIN, 7));
}

TEST(Vector3i, HashAndText) {
  EXPECT_EQ(Vector3i(1, 1, 0).GetHashCode(), 31802);  // 1619 ^ 31337
  EXPECT_EQ(Vector3i(1, 1, 1).GetHashCode(), 26369);  // 31802 ^ 6971
  EXPECT_EQ(Vector3i(2, 0, 0).GetHashCode(), 3238);
  // Wraps instead of overflowing: INT_MAX * 1619 keeps the low 32 bits.
  EXPECT_EQ(Vector3i(INT_MAX, 0, 0).GetHashCode(),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(INT_MAX) * 1619u));
  EXPECT_EQ(std::hash<Vector3i>{}(Vector3i(1, 1, 0)), 31802u);
  EXPECT_EQ(Vector3i(3, -1, 0).ToString(), "Vector3i(3 -1 0)");
  // INT_MIN has no positive counterpart in an int, so formatting that negates first would fail
  // here.
  EXPECT_EQ(Vector3i(INT_MIN, 0, 12).ToString(), "Vector3i(-2147483648 0 12)");
  EXPECT_TRUE(Vector3i(1, 2, 3).Equals(Vector3i(1, 2, 3)));
  EXPECT_FALSE(Vector3i(1, 2, 3).Equals(Vector3i(1, 2, 4)));
}

TEST(Vector3i, Arithmetic) {
  const Vector3i a(-7, 7, -8);
  // Division truncates toward zero: -7 / 2 is -3, not the floor -4, and the remainder keeps the
  // dividend's sign.
  EXPECT_EQ(a / 2, Vector3i(-3, 3, -4));
  EXPECT_EQ(a % 2, Vector3i(-1, 1, 0));
  EXPECT_EQ(a + Vector3i(1, 2, 3), Vector3i(-6, 9, -5));
  EXPECT_EQ(a - Vector3i(1, 2, 3), Vector3i(-8, 5, -11));
  EXPECT_EQ(a * 3, Vector3i(-21, 21, -24));
  EXPECT_EQ(Vector3i(INT_MAX, INT_MIN, 0) + Vector3i(1, -1, 0), Vector3i(INT_MIN, INT_MAX, 0));
  // The true quotient, 2147483648, doesn't fit in an int, and plain C++ division would be
  // undefined. The result wraps back to INT_MIN, with remainder 0.
  EXPECT_EQ(Vector3i(INT_MIN, 5, -5) / -1, Vector3i(INT_MIN, -5, 5));
  EXPECT_EQ(Vector3i(INT_MIN, 5, -5) % -1, Vector3i(0, 0, 0));
  EXPECT_THROW(a / 0, std::domain_error);
  EXPECT_THROW(a % 0, std::domain_error);
  const pl::Vec3 scaled = Vector3i(2, -3, 4) * pl::Vec3(0.5f, 2.0f, -1.0f);
  EXPECT_EQ(scaled, pl::Vec3(1.0f, -6.0f, -4.0f));
  EXPECT_EQ(Vector3i(1, -2, 3).ToVector3(), pl::Vec3(1.0f, -2.0f, 3.0f));
}

// A comparison holds only if all three components satisfy it. Both can therefore be false at once,
// as for (31, 32, 0) against 31, and a false >= doesn't imply <.
TEST(Vector3i, ComparisonsWithScalar) {
  struct Case {
    Vector3i v;
    int s;
    bool ge, le;
  };
  const Case cases[] = {{{0, 0, 0}, 0, true, true},
                        {{0, 5, 31}, 0, true, false},
                        {{-1, 5, 31}, 0, false, false},
                        {{31, 31, 31}, 31, true, true},
                        {{31, 32, 0}, 31, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.v >= c.s, c.ge) << c.v.ToString();
    EXPECT_EQ(c.v <= c.s, c.le) << c.v.ToString();
  }
  EXPECT_EQ(Vector3i::DistanceSquared(Vector3i(1, 2, 3), Vector3i(4, -2, 3)), 25);
  EXPECT_EQ(Vector3i(1, 2, 3).DistanceSquared(Vector3i(1, 2, 5)), 4);
}

// [SECTION] ObjectPool

struct Token {
  // The default marks a token that the pool made itself, since the test's own tokens use 1 to 3.
  int id = -1;
};

TEST(ObjectPool, BoundedLastInFirstOut) {
  ObjectPool<Token> pool(2);
  auto a = std::make_shared<Token>(Token{1});
  auto b = std::make_shared<Token>(Token{2});
  auto c = std::make_shared<Token>(Token{3});
  EXPECT_TRUE(pool.Add(a));
  EXPECT_TRUE(pool.Add(b));
  // A full pool refuses the object and keeps what it has.
  EXPECT_FALSE(pool.Add(c));
  EXPECT_EQ(pool.Count(), 2);
  EXPECT_EQ(pool.Get(), b);
  EXPECT_EQ(pool.Get(), a);
  // The pool is empty now, so Get makes a new object. The test still holds a, so its address can't
  // be reused and the pointer comparison is meaningful.
  const auto fresh = pool.Get();
  EXPECT_NE(fresh, a);
  EXPECT_EQ(fresh->id, -1);
  EXPECT_EQ(pool.Count(), 0);
}

// [SECTION] ChunkQueue

// Positions (d, 0, 0) queued with distance d for d = 1..256: a full queue.
class FullChunkQueue : public ::testing::Test {
 protected:
  // Index i holds distance i + 1, so the farthest entry, 256, sits at index 255.
  void SetUp() override {
    for (int d = 1; d <= 256; ++d) q.Enqueue(static_cast<float>(d), Vector3i(d, 0, 0));
    ASSERT_EQ(q.Count(), 256);
    ASSERT_TRUE(q.IsFull());
  }
  ChunkQueue q;
};

TEST_F(FullChunkQueue, FartherEntryIsDropped) {
  const Vector3i p(0, 0, 300);
  q.Enqueue(300.0f, p);
  EXPECT_FALSE(q.Contains(p));
  EXPECT_EQ(q.Count(), 256);
  EXPECT_EQ(q.DistanceAt(255), 256.0f);
}

// At equal distance the newcomer wins: it goes in front of the old entry, which is then last and
// falls out.
TEST_F(FullChunkQueue, EqualDistanceReplacesTheFarthest) {
  const Vector3i p(0, 1, 0);
  q.Enqueue(256.0f, p);
  EXPECT_TRUE(q.Contains(p));
  EXPECT_FALSE(q.Contains(Vector3i(256, 0, 0)));
  EXPECT_EQ(q.Count(), 256);
  EXPECT_EQ(q.PositionAt(255), p);
}

TEST_F(FullChunkQueue, NearerEntryGoesFirstAndEvictsTheLast) {
  const Vector3i p(0, 2, 0);
  q.Enqueue(0.5f, p);
  EXPECT_EQ(q.PositionAt(0), p);
  EXPECT_FALSE(q.Contains(Vector3i(256, 0, 0)));
  // Everything moved back one place, so 255 is now the farthest distance.
  EXPECT_EQ(q.DistanceAt(255), 255.0f);
}

// Fullness follows the tracked positions, not the waiting ones: after one Dequeue 255 wait, but
// 256 are still tracked. Only Remove frees the place.
TEST_F(FullChunkQueue, DequeuedPositionStaysTrackedUntilRemoved) {
  Vector3i p;
  ASSERT_TRUE(q.Dequeue(p));
  EXPECT_EQ(p, Vector3i(1, 0, 0));
  EXPECT_EQ(q.Count(), 255);
  EXPECT_TRUE(q.Contains(p));
  EXPECT_TRUE(q.IsFull());
  q.Remove(p);
  EXPECT_FALSE(q.Contains(p));
  EXPECT_FALSE(q.IsFull());
}

TEST(ChunkQueue, KeepsDistanceOrderAndTiesGoInFront) {
  ChunkQueue q;
  // Insert order: 5, 1, 3, 3 (tie), 9, 0.
  q.Enqueue(5.0f, Vector3i(5, 0, 0));
  q.Enqueue(1.0f, Vector3i(1, 0, 0));
  q.Enqueue(3.0f, Vector3i(3, 0, 0));
  q.Enqueue(3.0f, Vector3i(3, 1, 0));
  q.Enqueue(9.0f, Vector3i(9, 0, 0));
  q.Enqueue(0.0f, Vector3i(0, 0, 0));
  // NaN has no place in the distance order; the entry is refused and its position isn't tracked.
  q.Enqueue(NAN, Vector3i(7, 7, 7));
  const Vector3i expected[] = {{0, 0, 0}, {1, 0, 0}, {3, 1, 0}, {3, 0, 0}, {5, 0, 0}, {9, 0, 0}};
  ASSERT_EQ(q.Count(), 6);
  EXPECT_FALSE(q.Contains(Vector3i(7, 7, 7)));
  for (std::size_t i = 0; i < 6; ++i) {
    Vector3i p;
    ASSERT_TRUE(q.Dequeue(p));
    EXPECT_EQ(p, expected[i]) << i;
  }
  // A nonzero start value shows that a failed Dequeue overwrites its output with zero.
  Vector3i p(4, 4, 4);
  EXPECT_FALSE(q.Dequeue(p));
  EXPECT_EQ(p, Vector3i::zero);
  // All six were dequeued but none removed, so they stay tracked until Clear.
  EXPECT_EQ(q.TrackedCount(), 6u);
  q.Clear();
  EXPECT_EQ(q.TrackedCount(), 0u);
  EXPECT_FALSE(q.Contains(Vector3i(1, 0, 0)));
}

}  // namespace
}  // namespace VoxelEngine
