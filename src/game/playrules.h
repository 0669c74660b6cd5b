// The numbers of the rules of play: the ball's size and turns, frame counts and lives. The
// game, the level tools and the tests read them from here.
#pragma once

namespace playrules {

// clang-format off
constexpr int kBallSize           = 8;   // the ball is a square of 8 x 8 level units
constexpr int kBallLast           = kBallSize - 1; // the last unit across it: probes read its edge
constexpr int kReboundFrames      = 8;   // frames a sideways rebound carries the ball
constexpr int kTurnBack           = 2;   // level units the ball steps back as it turns upright
constexpr int kExplosionFrames    = 36;  // frames of the explosion before a life is lost
constexpr int kZipFrames          = 15;  // the ball zips away before the next level loads
constexpr int kDestroyFrames      = 8;   // frames a destroyed block shrinks before it is gone
constexpr int kBannerAfterLevel   = 120; // the banner after a finished level ...
constexpr int kLevelCompleteShown = 60;  // ... shows "Level complete" while above this
constexpr int kBannerAtStart      = 60;  // the banner when a level is started or restarted
constexpr int kNewGameLives       = 15;
constexpr int kExtraLifeEvery     = 120; // the 121st destroyed block gives a life
constexpr int kContinueLives      = 5;
constexpr int kContinueLevelsBack = 5;
// clang-format on

} // namespace playrules
