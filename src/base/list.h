// Singly linked lists as the game keeps them: nodes appended at the tail, walked from the
// head, unlinked and freed when they are done.
#pragma once

template <typename Node> void appendTail(Node *&head, Node *node) {
    Node **tail = &head;
    while (*tail)
        tail = &(*tail)->next;
    *tail = node;
}

// Walks the list in order and calls STEP on each node; a node for which it returns true is
// unlinked and handed to RELEASE, the others keep their order.
template <typename Node, typename Step, typename Release>
void stepAndUnlink(Node *&head, Step step, Release release) {
    Node **link = &head;
    while (Node *node = *link) {
        if (step(node)) {
            *link = node->next;
            release(node);
        } else {
            link = &node->next;
        }
    }
}
