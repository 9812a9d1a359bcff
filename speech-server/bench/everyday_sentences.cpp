/*
 * Holds the fixed texts that the pace and synthesis sections speak and then have the recogniser
 * transcribe. Both sections go through the whole list for every voice or reference they measure
 * and pool word errors and words over it, so its length sets the running time as well as the
 * weight of one misheard word. The header is needed for more than the types: its extern
 * declaration gives this const vector external linkage, without which the other sources would not
 * link.
 */
#include "figures.hpp"

namespace corvina::speech::bench {

// Order matters: measure_synthesis keeps the default voice's profiles by index, compares profile i
// with the output for sentence i, and times its repeated request with entry 0. The list must not
// be empty, since the error rates divide by its word count. Scoring goes through scored_words, so
// capitals and commas cost no errors, while the voices get the text as written.
const std::vector<std::string> everyday_sentences{
    "Please remember to lock the back door before you leave for the station tomorrow morning.",
    "The museum opens at nine, but the best paintings are upstairs, far from the crowds.",
    "Our garden was full of roses last summer, and the neighbours came by every evening.",
    "She asked her brother to bring some water and a warm coat for the long walk home.",
    "The children played in the park until the rain started and the sky turned dark.",
    "He wrote a short letter to his mother and put it in the mail before lunch.",
    "We bought fresh bread, cheese and apples at the market on the corner of the street.",
    "The train was late again, so the office meeting started twenty minutes after ten.",
    "My sister called last night to say that her new job in the city is going well.",
    "If the weather stays clear this weekend, we will take the boat out on the lake.",
    "The doctor told him to drink more water and to walk for half an hour every day.",
    "They painted the kitchen yellow and moved the old table next to the window.",
    "After dinner we sat outside and talked about the places we wanted to visit.",
    "The shop on the hill sells coffee, newspapers and a few kinds of fresh fruit.",
    "Nobody knew where the key was, so we had to wait for the owner to come back.",
    "The teacher read the story twice, and then the class wrote their own endings.",
    "We left the car at the hotel and walked down to the beach before breakfast.",
    "Her father fixed the broken chair with a few nails and some strong glue.",
    "The bus stops in front of the library every fifteen minutes during the week.",
    "I forgot my phone at work, so I could not call you when the plane landed.",
    "The farmer sold his old horse and bought two young cows at the spring fair.",
    "Please turn off the lights in the hall when you go up to bed tonight.",
    "The baker gets up at four every morning to make bread for the whole village.",
    "We watched the boats come into the harbour while the sun went down behind the hills.",
    "My friend lent me a good book about the history of the river and its bridges.",
    "The little dog barked at the postman, but it ran away when he turned around.",
    "There is a new restaurant next to the bank that serves fish and rice.",
    "He missed the last train home and had to sleep at his cousin's flat.",
    "The nurse said that the doctor would see us in about twenty minutes.",
    "Our neighbours are building a wooden fence between their garden and ours.",
    "It snowed all night, and in the morning the roads were white and quiet.",
    "She keeps her money in a small blue box under the bed in her room.",
};

} // namespace corvina::speech::bench
