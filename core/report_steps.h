#pragma once

#include <cstddef>

namespace core {

// One step of a reported procedure and the number its error reports give it.
template <typename Name>
struct Step {
    Name name;
    int number;
};

// The numbered steps of one procedure that reports through a Trap, in the order the procedure
// takes them. `Name` is an enum class listing the same steps in the same order, from 0, and
// ending with `Count`. An error report gives the procedure and the number of the step that
// failed, so a number stands for one step only. The numbers need not rise: a step added later
// takes a number after the last one, wherever it runs.
template <typename Name, std::size_t N>
class StepTable {
public:
    constexpr explicit StepTable(const Step<Name> (&steps)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            steps_[i] = steps[i];
    }

    // The number reports give `name`.
    constexpr int operator[](Name name) const { return steps_[std::size_t(name)].number; }

    // Each step of `Name` is listed once, in its place.
    constexpr bool listsEachStepInOrder() const {
        if (N != std::size_t(Name::Count))
            return false;
        for (std::size_t i = 0; i < N; ++i) {
            if (steps_[i].name != Name(i))
                return false;
        }
        return true;
    }

    // The first number that two steps share, or 0 when each has one of its own.
    constexpr int sharedNumber() const {
        for (std::size_t i = 0; i < N; ++i) {
            for (std::size_t j = i + 1; j < N; ++j) {
                if (steps_[i].number == steps_[j].number)
                    return steps_[i].number;
            }
        }
        return 0;
    }

private:
    Step<Name> steps_[N]{};
};

template <typename Name, std::size_t N>
constexpr StepTable<Name, N> stepTable(const Step<Name> (&steps)[N]) {
    return StepTable<Name, N>(steps);
}

// The folder walk behind appendSubfolders and filesInTree, whose reports have always been
// signed "AddFolder.GetSubDirectories2016".
enum class FolderWalkStep { ListFolder, Count };
inline constexpr auto kFolderWalkSteps = stepTable<FolderWalkStep>({
    {FolderWalkStep::ListFolder, 20}, // a folder that could not be listed
});
static_assert(kFolderWalkSteps.listsEachStepInOrder());

} // namespace core
