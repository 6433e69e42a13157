class Pair:
    __slots__ = ("x", "y")

def main():
    p = Pair()
    p.x = 0
    p.y = 0
    for i in range(1, 1000001):
        p.x = i
        p.y = p.y ^ p.x
    return p.y

print(main())
