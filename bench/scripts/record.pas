unit B;
type TPair = record X, Y: Integer; end;
function main: Integer;
var i: Integer; p: TPair;
begin
  p.X := 0;
  p.Y := 0;
  for i := 1 to 1000000 do
  begin
    p.X := i;
    p.Y := p.Y xor p.X;
  end;
  Result := p.Y;
end;
end.
