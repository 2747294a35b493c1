#pragma once

namespace gaitlab {

// The two programs share the network code and differ only in what this file
// lists: what the activation codes mean, how a random weight is drawn, and
// whether a network carries a mutated offspring genome (and with it fitness,
// files and breeding, which exist for the lab program only).
enum class NetVariant { Lab, Bench };

enum class ActivationKind { Identity, BipolarSigmoid, Sine, Sign, Logistic, Step };

enum class WeightRule {
    Tenths,      // (a - b) / 32767 truncated to a multiple of 0.1
    Continuous,  // (a - b) / 32767 as it is
};

struct NetVariantTraits {
    ActivationKind activations[3];  // meaning of codes 0, 1, 2; every other code is the identity
    WeightRule weightRule;
    bool buildsOffspring;  // at the end of every constructor, with draws of its own
};

inline constexpr NetVariantTraits kLabTraits{
    {ActivationKind::BipolarSigmoid, ActivationKind::Sine, ActivationKind::Sign},
    WeightRule::Tenths,
    true,
};

inline constexpr NetVariantTraits kBenchTraits{
    {ActivationKind::Sine, ActivationKind::Logistic, ActivationKind::Step},
    WeightRule::Continuous,
    false,
};

constexpr const NetVariantTraits& variantTraits(NetVariant variant) {
    return variant == NetVariant::Lab ? kLabTraits : kBenchTraits;
}

constexpr ActivationKind activationKind(NetVariant variant, int code) {
    return code >= 0 && code < 3 ? variantTraits(variant).activations[code]
                                 : ActivationKind::Identity;
}

}  // namespace gaitlab
